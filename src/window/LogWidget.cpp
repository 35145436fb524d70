#include "window/LogWidget.h"

#include <QScrollBar>
#include <QTimer>

namespace varnok {

void LogWidget::appendLine(const QString& line)
{
    appendPlainText(line);
    showEnd();
}

void LogWidget::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    showEnd();
    // The lines that came while hidden are laid out only now.
    QTimer::singleShot(0, this, [this] { showEnd(); });
}

void LogWidget::showEnd()
{
    moveCursor(QTextCursor::End);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace varnok
