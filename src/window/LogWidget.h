#pragma once

#include <QPlainTextEdit>

namespace varnok {

// The activity log on screen: it shows its newest line after every append
// and whenever it comes into view again, whether or not it was visible when
// the lines came.
class LogWidget : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    void appendLine(const QString& line);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showEnd();
};

}  // namespace varnok
