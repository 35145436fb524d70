/*
 * Marks the fields of a dialog whose values were refused and shows one reason at a time in a
 * shared line. refusals_ holds one entry for each marked field, oldest first, with the tooltip to
 * put back. refuse(), accept() and clear() change that list and the marks together, then call
 * showLatest() to bring the line into step.
 */
#include "preferences/FieldProblems.h"

#include <QFontMetrics>
#include <QPalette>

#include <algorithm>

namespace varnok {
namespace {

// The room kept for the longest reason: two lines, measured in the
// window's script, whose glyphs may come from a taller fallback font.
int linesHeight(const QFontMetrics& metrics)
{
    // The rectangle is far larger than the text, so only the line break in the sample makes a
    // second line.
    return metrics.boundingRect(QRect(0, 0, 1 << 16, 1 << 16), Qt::AlignLeft, QStringLiteral("磁碟\n磁碟")).height();
}

QColor refusedTint()
{
    return QColor(0xff, 0xdd, 0xdd);
}

QColor reasonColour()
{
    return QColor(0xb0, 0x00, 0x00);
}

}  // namespace

FieldProblems::FieldProblems()
{
    line_.setObjectName(QStringLiteral("problem"));
    line_.setAccessibleName(QStringLiteral("設定問題"));
    line_.setWordWrap(true);
    line_.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The width is ignored so that a long reason wraps instead of widening the dialog.
    line_.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    line_.setFixedHeight(linesHeight(line_.fontMetrics()) + 2 * line_.margin());
    QPalette palette = line_.palette();
    palette.setColor(QPalette::WindowText, reasonColour());
    line_.setPalette(palette);
}

void FieldProblems::refuse(QWidget& field, const QString& reason)
{
    const auto found = std::find_if(refusals_.begin(), refusals_.end(),
                                    [&field](const Refusal& refusal) { return refusal.field == &field; });
    // A field already refused has the old reason in its tooltip, so its own hint is taken from the
    // entry. It is copied because erasing the entry destroys it.
    const QString hint = found == refusals_.end() ? field.toolTip() : found->hint;
    if (found != refusals_.end())
        refusals_.erase(found);
    // Added at the end even when the field was refused before, which makes it the latest.
    refusals_.push_back({&field, reason, hint});
    QPalette palette = field.palette();
    palette.setColor(QPalette::Base, refusedTint());
    field.setPalette(palette);
    field.setToolTip(hint.isEmpty() ? reason : reason + QLatin1Char('\n') + hint);
    field.setAccessibleDescription(reason);
    showLatest();
}

void FieldProblems::accept(QWidget& field)
{
    const auto found = std::find_if(refusals_.begin(), refusals_.end(),
                                    [&field](const Refusal& refusal) { return refusal.field == &field; });
    // Accepting an unmarked field changes nothing, so handlers may do it after every good value.
    if (found == refusals_.end())
        return;
    unmark(*found);
    refusals_.erase(found);
    showLatest();
}

bool FieldProblems::judge(QWidget& field, const QString& reason)
{
    if (reason.isEmpty())
        accept(field);
    else
        refuse(field, reason);
    return reason.isEmpty();
}

void FieldProblems::clear()
{
    for (const Refusal& refusal : refusals_)
        unmark(refusal);
    refusals_.clear();
    showLatest();
}

void FieldProblems::unmark(const Refusal& refusal)
{
    // An empty palette drops the field's own colours, and it takes those of its surroundings
    // again.
    refusal.field->setPalette(QPalette());
    refusal.field->setToolTip(refusal.hint);
    refusal.field->setAccessibleDescription(QString());
}

void FieldProblems::showLatest()
{
    if (refusals_.empty()) {
        line_.clear();
        return;
    }
    // When the latest refusal is accepted, the one before it shows again: with A then B refused,
    // accepting B brings back A's reason.
    const Refusal& latest = refusals_.back();
    line_.setText(latest.field->accessibleName() + QStringLiteral("：") + latest.reason);
}

}  // namespace varnok
