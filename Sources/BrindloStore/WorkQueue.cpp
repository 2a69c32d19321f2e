#include "BrindloStore/WorkQueue.hpp"

namespace brindlo {

WorkQueue::WorkQueue(int threadCount, const QString& name) {
    threads.setMaxThreadCount(threadCount);
    threads.setExpiryTimeout(-1); // starting a thread costs more than a whole store operation
    threads.setObjectName(name);
}

WorkQueue::~WorkQueue() {
    threads.waitForDone();
}

} // namespace brindlo
