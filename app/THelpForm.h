#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class THelpForm;
}

// The About window: one memo over the whole window, and no code of its own.
class THelpForm : public QDialog {
    Q_OBJECT

public:
    explicit THelpForm(QWidget* parent = nullptr);
    ~THelpForm() override;

private:
    std::unique_ptr<Ui::THelpForm> m_pUi;
};
