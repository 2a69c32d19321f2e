#pragma once

#include "BrindloPlatform/KeyboardMapping.hpp"

namespace brindlo {

/// Key events read through X's key symbols, key positions and state (X11KeyMapping).
class X11KeyboardMapping final : public KeyboardMapping {
public:
    X11KeyboardMapping() = default;
    ~X11KeyboardMapping() override;

    std::optional<Key> commandKey(const QKeyEvent& event) const override;
};

} // namespace brindlo
