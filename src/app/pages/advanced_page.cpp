#include "app/pages/advanced_page.h"

#include <QVBoxLayout>

namespace krd5::app {

AdvancedPage::AdvancedPage(QWidget* parent) : Page(kSpec, parent) {
    bodyLayout()->addStretch(1);
}

}  // namespace krd5::app
