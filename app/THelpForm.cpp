#include "THelpForm.h"

#include "ProgramIcon.h"
#include "ui_THelpForm.h"

#include <QPushButton>

THelpForm::THelpForm(QWidget* parent) : QDialog(parent), m_pUi(std::make_unique<Ui::THelpForm>())
{
    m_pUi->setupUi(this);
    setWindowIcon(ProgramIcon());
    m_pUi->Memo1->setPlainText(AboutText());
    m_pUi->ButtonBox->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkButton"));
}

THelpForm::~THelpForm() = default;

// The facts come from the build: the project's version, description, licence and address.
QString THelpForm::AboutText()
{
    return QStringLiteral("Sonopix " SONOPIX_VERSION "\n\n" SONOPIX_DESCRIPTION "\n\nLicence: " SONOPIX_LICENSE
                          "\n" SONOPIX_HOMEPAGE_URL "\n");
}
