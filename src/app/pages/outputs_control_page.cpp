#include "app/pages/outputs_control_page.h"

#include <QVBoxLayout>

namespace krd5::app {

OutputsControlPage::OutputsControlPage(QWidget* parent) : Page(kSpec, parent) {
    bodyLayout()->addStretch(1);
}

}  // namespace krd5::app
