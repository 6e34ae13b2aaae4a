#include "qtlink/qt_link_driver.h"

#include <QMetaObject>

namespace krd5::qtlink {

QtLinkDriver::QtLinkDriver(TKRD2& link, ModuleTransport& transport) : glue_(link, transport) {
    transport.setSink(this);
}

QtLinkDriver::~QtLinkDriver() {
    glue_.transport().stop();
}

// Queued even on the owner thread: the link never hears from the transport inside one of its
// own writes.
void QtLinkDriver::moduleArrived(const ModuleDeviceInfo& info) {
    QMetaObject::invokeMethod(
        &context_, [this, info] { glue_.moduleArrived(info); }, Qt::QueuedConnection);
}

void QtLinkDriver::moduleRemoved() {
    QMetaObject::invokeMethod(
        &context_, [this] { glue_.moduleRemoved(); }, Qt::QueuedConnection);
}

void QtLinkDriver::reportArrived(const tduomenys& data) {
    QMetaObject::invokeMethod(
        &context_, [this, data] { glue_.reportArrived(data); }, Qt::QueuedConnection);
}

}  // namespace krd5::qtlink
