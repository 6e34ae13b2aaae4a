#include "app/pages/alarm_server_page.h"

#include <QVBoxLayout>

namespace krd5::app {

AlarmServerPage::AlarmServerPage(QWidget* parent) : Page(kSpec, parent) {
    bodyLayout()->addStretch(1);
}

}  // namespace krd5::app
