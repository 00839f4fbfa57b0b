#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class THelpForm;
}

// The About window: the program's name and version, what it does, its licence and its
// address, in a text that can be selected and copied but not edited, with an OK button.
class THelpForm : public QDialog {
    Q_OBJECT

public:
    explicit THelpForm(QWidget* parent = nullptr);
    ~THelpForm() override;

    static QString AboutText();

private:
    std::unique_ptr<Ui::THelpForm> m_pUi;
};
