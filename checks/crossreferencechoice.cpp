/*
 * Maps the checks chosen in the form to calls on CrossReferenceChecks and to the option lines of
 * the report. Both read the copied values and change none of them.
 */
#include "checks/crossreferencechoice.h"

bool CrossReferenceChoice::needsReferences() const
{
    return checks[Missing].chosen || checks[Orphans].chosen || checks[SecondaryDuplicates].chosen;
}

// Does not look at chosen: the caller decides whether this check is to run.
int CrossReferenceChoice::run(Kind kind, CrossReferenceChecks &on, const QString &indent) const
{
    const Check &check = checks[kind];
    switch (kind) {
    case Missing:
        return on.missing(check.definitions, indent);
    case Orphans:
        return on.orphans(check.definitions, indent);
    case Duplicates:
        return on.duplicates(check.definitions, indent);
    case SecondaryDuplicates:
        break;
    }
    return on.secondaryDuplicates(check.definitions, check.rightDefinitions, indent);
}

QString CrossReferenceChoice::optionsSummary(const QString &indent) const
{
    const auto chosen = [this](Kind kind) {
        const Check &check = checks[kind];
        if (!check.chosen)
            return QStringLiteral("NO");
        return kind == SecondaryDuplicates ? QStringLiteral("YES [%1] and [%2]").arg(check.summary, check.rightSummary)
                                           : QStringLiteral("YES [%1]").arg(check.summary);
    };
    // One arg() call fills all places in a single pass, the indent in four of them, so a percent
    // sign inside a summary is not taken for a placeholder.
    return QStringLiteral("%1Missing card check: %2\n%1Orphaned card check: %3\n%1Duplicate card check: %4\n"
                          "%1Secondary duplicate card check: %5")
        .arg(indent, chosen(Missing), chosen(Orphans), chosen(Duplicates), chosen(SecondaryDuplicates));
}
