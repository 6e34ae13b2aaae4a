#include "app/pages/outputs_page.h"

#include <QVBoxLayout>

namespace krd5::app {

OutputsPage::OutputsPage(QWidget* parent) : Page(kSpec, parent) {
    bodyLayout()->addStretch(1);
}

}  // namespace krd5::app
