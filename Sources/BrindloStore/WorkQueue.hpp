#pragma once

#include <QAbstractEventDispatcher>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QRunnable>
#include <QString>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace brindlo {

/// Worker threads that run synchronous work and hand the result (or the exception) back to the
/// awaiting coroutine, which resumes on its own thread. With one thread it is a serial executor.
class WorkQueue final {
public:
    WorkQueue(int threadCount, const QString& name);
    ~WorkQueue(); // waits for the work already queued
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    template <typename Work>
    QFuture<std::invoke_result_t<Work&>> submit(Work work) {
        using Result = std::invoke_result_t<Work&>;
        QPromise<Result> promise;
        QFuture<Result> future = promise.future();
        threads.start(new Job<Work, Result>(std::move(work), std::move(promise)));
        return future;
    }

    /// Runs `work` on a worker thread; the caller resumes on its own thread (it needs an event
    /// loop there). Exceptions reach the caller unchanged.
    template <typename Work>
    QCoro::Task<std::invoke_result_t<Work&>> run(Work work) {
        Handoff<Work> handoff(threads, std::move(work)); // named: GCC 12 and co_await temporaries
        co_return co_await handoff;
    }

private:
    // The way back is one event posted to the awaiting thread: a QFuture would post three
    // (started, result, finished), each a wake-up of that thread, on every store operation.
    template <typename Work>
    class Handoff final {
    public:
        using Result = std::invoke_result_t<Work&>;

        Handoff(QThreadPool& threads, Work work) : threads(threads), work(std::move(work)) {}

        bool await_ready() const noexcept { return false; }

        void await_suspend(std::coroutine_handle<> awaiting) {
            // The thread's event dispatcher outlives the wait, unlike anything in this frame.
            QObject* home = QAbstractEventDispatcher::instance();
            threads.start([this, awaiting, home] {
                try {
                    if constexpr (std::is_void_v<Result>) {
                        work();
                    } else {
                        result.emplace(work());
                    }
                } catch (...) {
                    failure = std::current_exception();
                }
                QMetaObject::invokeMethod(
                    home, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
            });
        }

        Result await_resume() {
            if (failure) {
                std::rethrow_exception(failure);
            }
            if constexpr (!std::is_void_v<Result>) {
                return std::move(*result);
            }
        }

    private:
        struct Nothing {};
        QThreadPool& threads;
        Work work;
        std::conditional_t<std::is_void_v<Result>, Nothing, std::optional<Result>> result;
        std::exception_ptr failure;
    };

    // QThreadPool::start copies its callable in Qt 6.4, and a QPromise cannot be copied.
    template <typename Work, typename Result>
    class Job final : public QRunnable {
    public:
        Job(Work work, QPromise<Result> promise)
            : work(std::move(work)), promise(std::move(promise)) {}

        void run() override {
            promise.start();
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                } else {
                    promise.addResult(work());
                }
            } catch (...) {
                promise.setException(std::current_exception());
            }
            promise.finish();
        }

    private:
        Work work;
        QPromise<Result> promise;
    };

    QThreadPool threads;
};

} // namespace brindlo
