/*
 * Keeps one flag per thread, false until that thread calls Enter and never cleared here.
 */
#include "game/core/WorkerThread.h"

namespace tessera {
namespace {
thread_local bool t_worker = false;
}  // namespace

void WorkerThread::Enter() {
  t_worker = true;
}
bool WorkerThread::IsCurrent() {
  return t_worker;
}

}  // namespace tessera
