/*
 * Queues each call, so post returns before the call has run.
 */
#include "host/QtCallPoster.h"

#include <QMetaObject>

namespace varnok {

void QtCallPoster::post(std::function<void()> call)
{
    QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
}

}  // namespace varnok
