#include "app/pages/users_page.h"

#include <QVBoxLayout>

namespace krd5::app {

UsersPage::UsersPage(QWidget* parent) : Page(kSpec, parent) {
    bodyLayout()->addStretch(1);
}

}  // namespace krd5::app
