#pragma once

#include <functional>
#include <utility>

namespace brindlo {

/// Programs that quit can hand their clipboard over to the desktop's clipboard keeper, so that
/// the copy outlives them. This is the keeper's side: it hears the request and answers it.
/// Main thread only.
class ClipboardHandover {
public:
    /// Tells the asking program, once, whether its copy is kept.
    using Answer = std::function<void(bool kept)>;

    ClipboardHandover() = default;
    virtual ~ClipboardHandover() = default;
    ClipboardHandover(const ClipboardHandover&) = delete;
    ClipboardHandover& operator=(const ClipboardHandover&) = delete;

    /// Whether this process is the keeper programs hand over to.
    virtual bool isActive() const = 0;
    /// Called on the main thread when the clipboard's owner, about to quit, asks that its copy
    /// be kept. Without a handler every request is answered with false.
    void setOnRequest(std::function<void(Answer)> handler) { requestHandler = std::move(handler); }

protected:
    void request(Answer answer) const {
        if (requestHandler) {
            requestHandler(std::move(answer));
        } else {
            answer(false);
        }
    }

private:
    std::function<void(Answer)> requestHandler;
};

} // namespace brindlo
