#include "foundation/status_signal.h"

kavro::engine::ChangeSignal& StatusSignal() {
    static kavro::engine::ChangeSignal signal;
    return signal;
}

void NotifyStatusChanged() {
    StatusSignal().Notify();
}
