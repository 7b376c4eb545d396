#ifndef CROSSREFERENCECHOICE_H
#define CROSSREFERENCECHOICE_H

#include "checks/crossreferencechecks.h"

#include <QString>

#include <array>

// The four checks of the cross reference as its form chose them, copied when a run is made: the
// cross reference's own run and the debug run's last step read this value, never the form.
class CrossReferenceChoice
{
public:
    // The checks, in the order in which they run and report.
    enum Kind { Missing, Orphans, Duplicates, SecondaryDuplicates };
    static constexpr int kindCount = 4;
    static constexpr std::array<Kind, kindCount> kinds {Missing, Orphans, Duplicates, SecondaryDuplicates};

    // One check: whether it runs, the summary of its card list and the definitions it selects (for
    // the secondary duplicates also those of the right-hand list).
    struct Check
    {
        bool chosen = false;
        QString summary;
        CrossReferenceChecks::Definitions definitions;
        QString rightSummary;
        CrossReferenceChecks::Definitions rightDefinitions;
    };

    Check &operator[](Kind kind) { return checks[kind]; }
    const Check &operator[](Kind kind) const { return checks[kind]; }

    // Whether a chosen check reads the cards' references (all but the duplicates do).
    bool needsReferences() const;
    // The check of that kind on the model of the checks; the number of its findings.
    int run(Kind kind, CrossReferenceChecks &on, const QString &indent) const;
    // The options as four lines, each beginning with the indent.
    QString optionsSummary(const QString &indent) const;

    // Most findings reported per check.
    int buffer = 0;

private:
    std::array<Check, kindCount> checks;
};

#endif // CROSSREFERENCECHOICE_H
