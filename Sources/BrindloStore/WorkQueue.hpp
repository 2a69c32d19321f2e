#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QRunnable>
#include <QString>
#include <QThreadPool>

#include <exception>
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
        auto future = submit(std::move(work));
        co_return co_await future;
    }

private:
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
