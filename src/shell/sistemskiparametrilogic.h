#pragma once
// The system-parameter editor apart from its widgets. ZAQI_UTIL.SISTEMSKI_PARAMETRI
// holds named parameters per partner; the rows of the partner "SETUP" are templates
// that give each parameter its type ("C" characters, "N" whole number, "D" date), its
// allowed values (a comma list, empty for any value) and its inputs (the characters
// "1", "2", "3" and "M" name the value fields and the memo the parameter has). A
// partner's own rows hold the values.
//
// Here: the statements of the editor, which inputs a row shows, the check of a value
// against its template, and the copy of the templates to a partner.
#include "shell/statements.h"

#include <QString>
#include <QStringList>
#include <memory>

class OracleDataSet;
class OracleQuery;
class OracleSession;

namespace sispar {

// The partner whose rows are the templates.
inline const QString kTemplatePartner = QStringLiteral("SETUP");

// The editor's datasets and queries (statements.h):
//   quSisPar   both pages' grid: the rows of :partner whose names are like :vred;
//   quPreveri  the partner's row of one parameter (:partner, :ime);
//   quUpdate   a template's definition over the partner's row (:param_tip, :param_nabor,
//              :param_vnos_vrednosti, :partner, :ime);
//   quInsert   a new row of the partner from a template (:partner, :param_ime,
//              :param_tip, :param_nabor, :param_vnos_vrednosti).
extern const shell::Statements statements;

// The inputs an input definition names: value field n when it holds the digit n, the
// memo when it holds "M".
struct Inputs {
    bool value[3] = {false, false, false};
    bool memo = false;
    bool operator==(const Inputs&) const = default;
};
Inputs inputsOf(const QString& definition);

// The check of one value against a template's type and allowed values: the messages to
// show, in order (empty when the value passes). An empty value passes. A value of
// type "N" must be a whole number and one of type "D" a date in `dateFormat` (an Oracle
// format model); the allowed values are checked whether or not the type check failed.
QStringList valueCheck(const QString& value, const QString& type, const QString& allowed,
                       const QString& dateFormat);

// The check of a row before it is posted: each value field its input definition names,
// in the order 1, 2, 3, until the first that fails (its messages); empty when all pass.
// `values` are the texts of the three value fields.
QStringList rowCheck(const QString& definition, const QString& type, const QString& allowed,
                     const QString values[3], const QString& dateFormat);

// The copy of the templates to a partner, with the editor's three statements quPreveri,
// quInsert and quUpdate on its session. Nothing is committed here.
class TemplateCopy {
public:
    explicit TemplateCopy(OracleSession* session);
    ~TemplateCopy();
    TemplateCopy(const TemplateCopy&) = delete;
    TemplateCopy& operator=(const TemplateCopy&) = delete;

    struct Count {
        int inserted = 0;
        int updated = 0;
    };
    // For each row of `templates` (open on the template rows): the partner's row of the
    // same name is inserted when missing, or its type, allowed values and input
    // definition are set to the template's when any of them differs. Values, memo and
    // the change columns are never touched. Throws ora::OracleError.
    Count copy(const QString& partner, OracleDataSet& templates);

    OracleDataSet* quPreveri;
    OracleQuery* quInsert;
    OracleQuery* quUpdate;

private:
    std::unique_ptr<OracleDataSet> preveri_;
    std::unique_ptr<OracleQuery> insert_;
    std::unique_ptr<OracleQuery> update_;
};

}  // namespace sispar
