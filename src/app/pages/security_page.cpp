#include "app/pages/security_page.h"

#include <QVBoxLayout>

namespace krd5::app {

SecurityPage::SecurityPage(QWidget* parent) : Page(kSpec, parent) {
    bodyLayout()->addStretch(1);
}

}  // namespace krd5::app
