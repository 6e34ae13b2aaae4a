#include "app/pages/gsm_modem_page.h"

#include <QVBoxLayout>

namespace krd5::app {

GsmModemPage::GsmModemPage(QWidget* parent) : Page(kSpec, parent) {
    bodyLayout()->addStretch(1);
}

}  // namespace krd5::app
