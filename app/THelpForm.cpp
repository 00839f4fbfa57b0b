#include "THelpForm.h"

#include "ProgramIcon.h"
#include "ui_THelpForm.h"

THelpForm::THelpForm(QWidget* parent) : QDialog(parent), m_pUi(std::make_unique<Ui::THelpForm>())
{
    m_pUi->setupUi(this);
    setWindowIcon(ProgramIcon());
}

THelpForm::~THelpForm() = default;
