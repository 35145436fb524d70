#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <vector>

namespace varnok {

// The refused values of a dialog's fields. A refused field keeps what was
// typed and is marked: tinted, its reason in its tooltip and in what
// assistive tools say of it. The latest reason, after the field's spoken
// name, shows in `line()`, whose room is kept whether a reason shows or
// not, so that nothing moves as reasons come and go. The fields must
// outlive this. Lives on the window's thread.
class FieldProblems {
public:
    FieldProblems();

    QLabel& line() { return line_; }
    void refuse(QWidget& field, const QString& reason);
    void accept(QWidget& field);
    // Every field shows what is in effect again.
    void clear();
    // Refuses when `reason` says why, else accepts; true when accepted.
    bool judge(QWidget& field, const QString& reason);

private:
    struct Refusal {
        QWidget* field;
        QString reason;
        QString hint;  // the tooltip the field had before
    };

    void unmark(const Refusal& refusal);
    void showLatest();

    std::vector<Refusal> refusals_;
    QLabel line_;
};

}  // namespace varnok
