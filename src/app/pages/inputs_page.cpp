#include "app/pages/inputs_page.h"

#include <QVBoxLayout>

namespace krd5::app {

InputsPage::InputsPage(QWidget* parent) : Page(kSpec, parent) {
    bodyLayout()->addStretch(1);
}

}  // namespace krd5::app
