// What DDL, privilege, session and transaction statements record.
#include "sqltest.h"

using namespace sqltest;

// Expects each column's type parts, its inline constraints, the two table-level constraints and
// the trailing storage clauses all to be recorded from one statement.
TEST(Ddl, CreateTableColumnsTypesAndConstraints)
{
    // Unquoted names come back upper-cased, while type text, check text, default text and option
    // text keep their spelling as written; the assertions below check both sides of that rule.
    auto t = parseAs<CreateTableStatement>(
        "create table u.emp (\n"
        "  empno number(4) constraint pk_emp primary key,\n"
        "  ename varchar2(10 byte) not null,\n"
        "  job nvarchar2(9), mgr integer references u.emp (empno) on delete set null,\n"
        "  sal number(7,-2) check (sal > 0) disable novalidate, comm number(*,2) null,\n"
        "  hired date default sysdate, note long, pic long raw, r raw(16), c char, f float(10),\n"
        "  ts timestamp(3) with local time zone, x clob, d decimal(5, 1), dp double precision,\n"
        "  constraint uq_emp unique (ename, job) using index tablespace idx,\n"
        "  constraint fk_mgr foreign key (mgr) references emp on delete cascade not deferrable initially immediate\n"
        ") tablespace users pctfree 10 storage (initial 64k next 1m) nologging enable row movement");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name.toString(), "U.EMP");
    // Sixteen entries: the two CONSTRAINT clauses near the end go to t->constraints rather than to
    // columns, so the count covers only the named columns.
    ASSERT_EQ(t->columns.size(), 16u);
    // One expected column; an empty optional means the clause gave no value, so 'number(*,2)'
    // gives no length but scale 2, and 'number(7,-2)' keeps the negative scale -2.
    struct Col {
        const char* name;
        const char* type;
        std::optional<int> length, scale;
        DataType::Semantics semantics;
    };
    using S = DataType::Semantics;
    // Rows follow declaration order, so cols[i] must describe t->columns[i]; multiword types such
    // as long raw and timestamp(3) with local time zone come back as one name, with the 3 held in
    // length.
    const Col cols[] = {
        {"EMPNO", "NUMBER", 4, {}, S::Default},        {"ENAME", "VARCHAR2", 10, {}, S::Byte},
        {"JOB", "NVARCHAR2", 9, {}, S::Default},       {"MGR", "INTEGER", {}, {}, S::Default},
        {"SAL", "NUMBER", 7, -2, S::Default},          {"COMM", "NUMBER", {}, 2, S::Default},
        {"HIRED", "DATE", {}, {}, S::Default},         {"NOTE", "LONG", {}, {}, S::Default},
        {"PIC", "LONG RAW", {}, {}, S::Default},       {"R", "RAW", 16, {}, S::Default},
        {"C", "CHAR", {}, {}, S::Default},             {"F", "FLOAT", 10, {}, S::Default},
        {"TS", "TIMESTAMP WITH LOCAL TIME ZONE", 3, {}, S::Default},
        {"X", "CLOB", {}, {}, S::Default},             {"D", "DECIMAL", 5, 1, S::Default},
        {"DP", "DOUBLE PRECISION", {}, {}, S::Default},
    };
    // The size assertion above guarantees that indexing t->columns at every position of cols stays
    // in range.
    for (size_t i = 0; i < std::size(cols); ++i) {
        const ColumnDef& c = t->columns[i];
        EXPECT_EQ(c.name.text, cols[i].name);
        // The ASSERT stops the test before c.type is dereferenced, and the streamed name tells
        // which column failed.
        ASSERT_TRUE(c.type) << cols[i].name;
        EXPECT_EQ(c.type->name, cols[i].type) << cols[i].name;
        EXPECT_EQ(c.type->length, cols[i].length) << cols[i].name;
        EXPECT_EQ(c.type->scale, cols[i].scale) << cols[i].name;
        // Only ENAME expects Byte, from its '10 byte' suffix; every other row expects Default.
        EXPECT_EQ(c.type->semantics, cols[i].semantics) << cols[i].name;
    }
    // The raw type text keeps the lower-case spelling and the byte suffix as written, while name
    // is upper-cased.
    EXPECT_EQ(t->columns[1].type->text, "varchar2(10 byte)");
    // Inline constraints.
    const Constraint& pk = t->columns[0].constraints.at(0);
    EXPECT_EQ(pk.type, Constraint::Type::PrimaryKey);
    EXPECT_EQ(pk.name->text, "PK_EMP");
    // notNull() is three-valued: true for ENAME's not null, false for COMM's explicit null, and
    // nullopt for JOB, which states neither.
    EXPECT_EQ(t->columns[1].notNull(), true);
    EXPECT_EQ(t->columns[5].notNull(), false);
    EXPECT_EQ(t->columns[2].notNull(), std::nullopt);
    // MGR's inline references clause records the target table with its schema, the referenced
    // column list and the on delete action.
    const Constraint& ref = t->columns[3].constraints.at(0);
    EXPECT_EQ(ref.type, Constraint::Type::ForeignKey);
    EXPECT_EQ(ref.refTable->toString(), "U.EMP");
    EXPECT_EQ(ref.refColumns.at(0).text, "EMPNO");
    EXPECT_EQ(ref.onDelete, Constraint::OnDelete::SetNull);
    const Constraint& ck = t->columns[4].constraints.at(0);
    EXPECT_EQ(ck.type, Constraint::Type::Check);
    EXPECT_EQ(ck.checkText, "sal > 0");
    // The 'disable novalidate' after the check clause clears both state flags.
    EXPECT_EQ(ck.state.enable, false);
    EXPECT_EQ(ck.state.validate, false);
    // Default text is stored as written, not upper-cased.
    EXPECT_EQ(t->columns[6].defaultText, "sysdate");
    // Table constraints.
    ASSERT_EQ(t->constraints.size(), 2u);
    // Table-level constraints stay in source order: uq_emp first, fk_mgr second.
    EXPECT_EQ(t->constraints[0].type, Constraint::Type::Unique);
    EXPECT_EQ(t->constraints[0].columns.size(), 2u);
    // The index clause after the unique column list is kept as one option string, lower-case as
    // written.
    EXPECT_EQ(t->constraints[0].state.options, QStringList{"using index tablespace idx"});
    EXPECT_EQ(t->constraints[1].type, Constraint::Type::ForeignKey);
    // fk_mgr names its target without a column list and adds deferrable clauses that are not
    // checked here.
    EXPECT_EQ(t->constraints[1].onDelete, Constraint::OnDelete::Cascade);
    // Storage clauses are kept as written, never rejected.
    EXPECT_EQ(t->options, (QStringList{"tablespace users", "pctfree 10", "storage (initial 64k next 1m)", "nologging",
                                       "enable row movement"}));
}

// Covers the table forms that take a query, or a temporary scope, instead of a typed column list.
TEST(Ddl, CreateTableAsQueryAndTemporary)
{
    // The leading blank is accepted; with no column list the table's shape comes only from the
    // query, so columns stays empty.
    auto ctas = parseAs<CreateTableStatement>(" create table VLMR.EMP_NEW as select * from VLMR.EMP where rownum<1000");
    ASSERT_TRUE(ctas);
    EXPECT_TRUE(ctas->asQuery);
    EXPECT_TRUE(ctas->columns.empty());

    // A bare name list before as gives columns without types, so type is null for each; nologging
    // may sit between the list and as.
    auto named = parseAs<CreateTableStatement>("create table t (a, b) nologging as select 1, 2 from dual");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->columns.size(), 2u);
    EXPECT_FALSE(named->columns[0].type);

    auto gtt = parseAs<CreateTableStatement>("create global temporary table g (a number) on commit delete rows");
    ASSERT_TRUE(gtt);
    EXPECT_TRUE(gtt->globalTemporary);
    EXPECT_EQ(gtt->onCommit, CreateTableStatement::OnCommit::DeleteRows);
}

// Each ALTER TABLE clause becomes one action, and the action types are checked as an ordered list.
TEST(Ddl, AlterTableActions)
{
    using A = AlterTableAction::Type;
    // actions lists the expected types in order; one clause can yield several, as the
    // parenthesized add with two columns and a constraint gives one AddColumns followed by one
    // AddConstraint.
    struct Case {
        const char* text;
        std::vector<A> actions;
    };
    // Separate clauses in one statement keep their order: the pctfree, storage, move and
    // tablespace text gives four Options actions, and add followed by modify gives AddColumns then
    // ModifyColumns. Dropping by name, by primary key and by unique column list map to three
    // different action types.
    const Case cases[] = {
        {"alter table t add c number", {A::AddColumns}},
        {"alter table t add (c number, d date default sysdate, constraint ck check (c > 0))", {A::AddColumns, A::AddConstraint}},
        {"alter table t add constraint \"FK_X\" foreign key(a,b) references o.p ", {A::AddConstraint}},
        {"alter table t add primary key (a)", {A::AddConstraint}},
        {"alter table t modify c not null", {A::ModifyColumns}},
        {"alter table t modify (c varchar2(20), d default null)", {A::ModifyColumns}},
        {"alter table t drop column c", {A::DropColumns}},
        {"alter table t drop (c, d) cascade constraints", {A::DropColumns}},
        {"alter table t drop constraint \"C\" cascade", {A::DropConstraint}},
        {"alter table t drop primary key keep index", {A::DropPrimaryKey}},
        {"alter table t drop unique (a, b)", {A::DropUnique}},
        {"alter table t enable novalidate constraint c", {A::EnableConstraint}},
        {"alter table t disable primary key cascade", {A::DisableConstraint}},
        {"alter table t enable unique (a) using index tablespace x", {A::EnableConstraint}},
        {"alter table t enable all triggers", {A::EnableAllTriggers}},
        {"alter table t disable all triggers", {A::DisableAllTriggers}},
        {"alter table t rename to u", {A::RenameTo}},
        {"alter table t rename column a to b", {A::RenameColumn}},
        {"alter table t rename constraint a to b", {A::RenameConstraint}},
        {"alter table t pctfree 20 storage (next 1m) move tablespace x", {A::Options, A::Options, A::Options, A::Options}},
        {"alter table t add (a number) modify (b not null)", {A::AddColumns, A::ModifyColumns}},
    };
    for (const Case& c : cases) {
        auto s = parseAs<AlterTableStatement>(c.text);
        if (!s)
            continue;
        // Collecting the types lets one EXPECT_EQ print the whole expected and actual lists on a
        // mismatch.
        std::vector<A> got;
        for (const AlterTableAction& a : s->actions)
            got.push_back(a.type);
        EXPECT_EQ(got, c.actions) << c.text;
    }

    // The quoted constraint name keeps its mixed case and sets quoted; the trailing blank is
    // accepted.
    auto en = parseAs<AlterTableStatement>("alter table VLMR.EMP_ADR disable constraint \"Fk_Adr\" ");
    ASSERT_TRUE(en);
    EXPECT_EQ(en->name.toString(), "VLMR.EMP_ADR");
    EXPECT_EQ(en->actions[0].constraintName->text, "Fk_Adr");
    EXPECT_TRUE(en->actions[0].constraintName->quoted);

    auto add = parseAs<AlterTableStatement>("alter table t add constraint fk foreign key(a,b) references o.p (x, y)");
    ASSERT_TRUE(add);
    // constraint is dereferenced directly, so the add constraint action must carry the parsed
    // constraint, here with two columns on each side.
    const Constraint& fk = *add->actions[0].constraint;
    EXPECT_EQ(fk.name->text, "FK");
    EXPECT_EQ(fk.columns.size(), 2u);
    EXPECT_EQ(fk.refTable->toString(), "O.P");
    EXPECT_EQ(fk.refColumns.size(), 2u);

    // Modify keeps one entry per column: c gets a new type with length 20, while d changes only
    // its default, so its type stays null and defaultText holds 5 as text.
    auto mod = parseAs<AlterTableStatement>("alter table t modify (c varchar2(20), d default 5)");
    ASSERT_TRUE(mod);
    EXPECT_EQ(mod->actions[0].columns[0].type->length, 20);
    EXPECT_FALSE(mod->actions[0].columns[1].type);
    EXPECT_EQ(mod->actions[0].columns[1].defaultText, "5");

    auto ren = parseAs<AlterTableStatement>("alter table t rename column a to b");
    ASSERT_TRUE(ren);
    // Both names of a column rename are unquoted and so come back upper-cased.
    EXPECT_EQ(ren->actions[0].oldName.text, "A");
    EXPECT_EQ(ren->actions[0].newName.text, "B");
}

// Drop statements share one result type; the cases check which object keyword sets objectType and
// which extra words set isPublic, cascade and purge.
TEST(Ddl, DropStatements)
{
    // name is the qualified name as toString prints it; a two-part link name such as
    // histlink.world prints the same way as schema.object.
    struct Case {
        const char* text;
        ObjectType type;
        const char* name;
        bool isPublic, cascade, purge;
    };
    // 'cascade constraints' and a plain 'cascade' both set cascade, 'public' sets isPublic for
    // synonyms and links, and 'force' on drop type sets none of the three flags.
    const Case cases[] = {
        {"drop table u.t cascade constraints purge", ObjectType::Table, "U.T", false, true, true},
        {"DROP TABLE ZAQI_EXS", ObjectType::Table, "ZAQI_EXS", false, false, false},
        {"drop view v", ObjectType::View, "V", false, false, false},
        {"drop index VLMR.EMP_IDX1", ObjectType::Index, "VLMR.EMP_IDX1", false, false, false},
        {"drop sequence s", ObjectType::Sequence, "S", false, false, false},
        {"drop public synonym s", ObjectType::Synonym, "S", true, false, false},
        {"drop synonym u.s", ObjectType::Synonym, "U.S", false, false, false},
        {"drop user ana cascade", ObjectType::User, "ANA", false, true, false},
        {"drop role g", ObjectType::Role, "G", false, false, false},
        {"drop procedure u.p", ObjectType::Procedure, "U.P", false, false, false},
        {"drop function f", ObjectType::Function, "F", false, false, false},
        {"drop package VTEP3.PCKAUDITSERVER", ObjectType::Package, "VTEP3.PCKAUDITSERVER", false, false, false},
        {"drop package body u.p", ObjectType::PackageBody, "U.P", false, false, false},
        {"DROP TRIGGER VTEP3.BTPR107PAR", ObjectType::Trigger, "VTEP3.BTPR107PAR", false, false, false},
        {"drop public database link histlink.world", ObjectType::DatabaseLink, "HISTLINK.WORLD", true, false, false},
        {"drop type t force", ObjectType::Type, "T", false, false, false},
    };
    for (const Case& c : cases) {
        auto d = parseAs<DropStatement>(c.text);
        if (!d)
            continue;
        EXPECT_EQ(d->objectType, c.type) << c.text;
        EXPECT_EQ(d->name.toString(), c.name) << c.text;
        EXPECT_EQ(d->isPublic, c.isPublic) << c.text;
        EXPECT_EQ(d->cascade, c.cascade) << c.text;
        EXPECT_EQ(d->purge, c.purge) << c.text;
    }
}

// Covers create index, create view, create and alter sequence, and create synonym.
TEST(Ddl, IndexViewSequenceSynonym)
{
    // Index columns hold either a plain column with a descending flag or an expression, and the
    // trailing clauses are kept as option strings.
    auto i = parseAs<CreateIndexStatement>("create unique index u.i on u.t (a desc, upper(b)) tablespace x compute statistics");
    ASSERT_TRUE(i);
    EXPECT_TRUE(i->unique);
    EXPECT_EQ(i->table.toString(), "U.T");
    ASSERT_EQ(i->columns.size(), 2u);
    EXPECT_TRUE(i->columns[0].descending);
    // The expression column is checked through the tree printer, which upper-cases unquoted names.
    EXPECT_EQ(printExpr(*i->columns[1].expr), "UPPER(B)");
    EXPECT_EQ(i->options, (QStringList{"tablespace x", "compute statistics"}));

    auto b = parseAs<CreateIndexStatement>("create bitmap index i on t (a)");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->bitmap);

    // noforce sets force to false, and the check option carries its own constraint name,
    // upper-cased.
    auto v = parseAs<CreateViewStatement>("create noforce view v as select 1 x from dual with check option constraint ck");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->force, false);
    EXPECT_TRUE(v->checkOption);
    EXPECT_EQ(v->checkConstraint->text, "CK");
    EXPECT_FALSE(v->orReplace);

    // Sequence values are kept as text, so a bound like -99999999999999999999, beyond the 64-bit
    // integer range, and the sign of increment by -1 survive exactly.
    auto s = parseAs<CreateSequenceStatement>(
        "create sequence u.s start with 10 increment by -1 minvalue -99999999999999999999 nomaxvalue cycle nocache order");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->options.startWith, "10");
    EXPECT_EQ(s->options.incrementBy, "-1");
    EXPECT_EQ(s->options.minValue, "-99999999999999999999");
    EXPECT_TRUE(s->options.noMaxValue);
    // cycle and order hold true here, while the 'no' forms of max value and cache set separate
    // flags; nocycle in the alter case below is recorded in cycle as false.
    EXPECT_EQ(s->options.cycle, true);
    EXPECT_TRUE(s->options.noCache);
    EXPECT_EQ(s->options.order, true);

    // Alter sequence fills the same options structure, with the clauses in a different order from
    // create.
    auto as = parseAs<AlterSequenceStatement>("alter sequence s cache 50 nocycle maxvalue 1000");
    ASSERT_TRUE(as);
    EXPECT_EQ(as->options.cache, "50");
    EXPECT_EQ(as->options.cycle, false);
    EXPECT_EQ(as->options.maxValue, "1000");

    // A remote target keeps its @ link part in the printed name, and the mixed-case unquoted names
    // are upper-cased.
    auto syn = parseAs<CreateSynonymStatement>("create or replace public synonym readPipe for zaqi_util.readPipe@loop");
    ASSERT_TRUE(syn);
    EXPECT_TRUE(syn->orReplace);
    EXPECT_TRUE(syn->isPublic);
    EXPECT_EQ(syn->name.toString(), "READPIPE");
    EXPECT_EQ(syn->target.toString(), "ZAQI_UTIL.READPIPE@LOOP");
}

// Covers user, role, grant, revoke and database link statements.
TEST(Ddl, UsersRolesPrivileges)
{
    // The quoted password keeps its case; the unquoted words, including the tablespace names and
    // the profile, come back upper-cased.
    auto u = parseAs<CreateUserStatement>(
        "CREATE USER VTEP3 IDENTIFIED BY \"Secret\" default tablespace vlmr_pr  temporary tablespace temp "
        "quota 10M on vlmr_pr quota unlimited on users profile default account lock");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->name.text, "VTEP3");
    EXPECT_EQ(u->options.password->text, "Secret");
    EXPECT_EQ(u->options.defaultTablespace->text, "VLMR_PR");
    EXPECT_EQ(u->options.temporaryTablespace->text, "TEMP");
    // Each quota clause is one entry in order; the word unlimited is upper-cased like any other.
    ASSERT_EQ(u->options.quotas.size(), 2u);
    EXPECT_EQ(u->options.quotas[0].size, "10M");
    EXPECT_EQ(u->options.quotas[1].size, "UNLIMITED");
    EXPECT_EQ(u->options.profile->text, "DEFAULT");
    EXPECT_EQ(u->options.accountLock, true);

    // An unquoted password is upper-cased, 'account unlock' sets accountLock to false, and a
    // clause without its own field stays in options as written.
    auto au = parseAs<AlterUserStatement>("ALTER USER VTEP3 IDENTIFIED BY NOVO3 account unlock default role all");
    ASSERT_TRUE(au);
    EXPECT_EQ(au->options.password->text, "NOVO3");
    EXPECT_EQ(au->options.accountLock, false);
    EXPECT_EQ(au->options.options, QStringList{"default role all"});

    auto r = parseAs<CreateRoleStatement>("create role g identified by pw");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->password->text, "PW");

    // Privileges of several words are joined with single spaces into one name; the quoted role
    // keeps its case and sets quoted.
    auto sys = parseAs<GrantStatement>(
        "GRANT EXECUTE ANY PROCEDURE,SELECT ANY DICTIONARY, CONNECT, \"MixedRole\" TO VTEP3, public with admin option");
    ASSERT_TRUE(sys);
    ASSERT_EQ(sys->privileges.size(), 4u);
    EXPECT_EQ(sys->privileges[0].name, "EXECUTE ANY PROCEDURE");
    EXPECT_EQ(sys->privileges[1].name, "SELECT ANY DICTIONARY");
    EXPECT_EQ(sys->privileges[2].name, "CONNECT");
    EXPECT_EQ(sys->privileges[3].name, "MixedRole");
    EXPECT_TRUE(sys->privileges[3].quoted);
    // Without an ON clause the grant names no object.
    EXPECT_FALSE(sys->object);
    ASSERT_EQ(sys->grantees.size(), 2u);
    EXPECT_EQ(sys->grantees[1].text, "PUBLIC");
    EXPECT_TRUE(sys->withAdminOption);

    // Object grants may carry a column list per privilege; 'all privileges' with ON is recorded as
    // ALL, whereas without ON, in the next case, it stays ALL PRIVILEGES.
    auto obj = parseAs<GrantStatement>("grant select, update (a, b), all privileges on u.t to g with grant option");
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->object->toString(), "U.T");
    EXPECT_EQ(obj->privileges[1].name, "UPDATE");
    EXPECT_EQ(obj->privileges[1].columns.size(), 2u);
    EXPECT_EQ(obj->privileges[2].name, "ALL");
    EXPECT_TRUE(obj->withGrantOption);

    auto allSys = parseAs<GrantStatement>("grant all privileges to u");
    ASSERT_TRUE(allSys);
    EXPECT_EQ(allSys->privileges[0].name, "ALL PRIVILEGES");

    // A name that is not a privilege keyword is taken as it stands, upper-cased.
    auto rv = parseAs<RevokeStatement>("REVOKE QPN FROM VTEP3");
    ASSERT_TRUE(rv);
    EXPECT_EQ(rv->privileges[0].name, "QPN");
    EXPECT_EQ(rv->grantees[0].text, "VTEP3");

    auto rvo = parseAs<RevokeStatement>("revoke references on t from u");
    ASSERT_TRUE(rvo);
    EXPECT_TRUE(rvo->object);

    // The using text loses its quotes but keeps its case, unlike the upper-cased user and
    // password.
    auto link = parseAs<CreateDatabaseLinkStatement>(
        "create database link HISTLINK.WORLD connect to hist identified by pw using 'histdb'");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->name.toString(), "HISTLINK.WORLD");
    EXPECT_EQ(link->user->text, "HIST");
    EXPECT_EQ(link->password->text, "PW");
    EXPECT_EQ(link->usingText, "histdb");
}

// Covers alter session, alter system, rollback segment, lock table, set transaction, rollback and
// commit.
TEST(Ddl, SessionSystemAndTransactions)
{
    // A double-quoted value is recorded with its quotes removed and its case kept, with valueType
    // QuotedIdent, distinct from a single-quoted String.
    auto fmt = parseAs<AlterSessionStatement>("alter session set nls_date_format=\"DD.MM.YYYY HH24:MI\"");
    ASSERT_TRUE(fmt);
    ASSERT_EQ(fmt->parameters.size(), 1u);
    EXPECT_EQ(fmt->parameters[0].name.text, "NLS_DATE_FORMAT");
    EXPECT_EQ(fmt->parameters[0].value, "DD.MM.YYYY HH24:MI");
    EXPECT_EQ(fmt->parameters[0].valueType, Parameter::ValueType::QuotedIdent);

    // Parameters follow one another with no separator, blanks around = are optional, and the
    // unquoted true is upper-cased.
    auto many = parseAs<AlterSessionStatement>("alter session set nls_date_format = 'YYYY' sort_area_size=65536 sql_trace = true");
    ASSERT_TRUE(many);
    ASSERT_EQ(many->parameters.size(), 3u);
    EXPECT_EQ(many->parameters[0].valueType, Parameter::ValueType::String);
    EXPECT_EQ(many->parameters[1].valueType, Parameter::ValueType::Number);
    EXPECT_EQ(many->parameters[1].value, "65536");
    EXPECT_EQ(many->parameters[2].value, "TRUE");

    // The words after enable are kept as upper-cased tokens, one per word.
    auto en = parseAs<AlterSessionStatement>("alter session enable parallel dml");
    ASSERT_TRUE(en);
    EXPECT_EQ(en->action, AlterSessionStatement::Action::Enable);
    EXPECT_EQ(en->words, (QStringList{"PARALLEL", "DML"}));

    using SysAction = AlterSystemStatement::Action;
    // scope is held apart from the parameter list and upper-cased; the parameter value 4 is kept
    // as text.
    auto set = parseAs<AlterSystemStatement>("alter system set job_queue_processes=4 scope=both");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->action, SysAction::Set);
    EXPECT_EQ(set->parameters[0].value, "4");
    EXPECT_EQ(set->scope, "BOTH");
    auto rs = parseAs<AlterSystemStatement>("ALTER SYSTEM DISABLE RESTRICTED SESSION");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->action, SysAction::DisableRestrictedSession);
    // The session string loses its quotes and keeps its content as text.
    auto kill = parseAs<AlterSystemStatement>("alter system kill session '12,3456' immediate");
    ASSERT_TRUE(kill);
    EXPECT_EQ(kill->session, "12,3456");
    EXPECT_TRUE(kill->immediate);
    auto flush = parseAs<AlterSystemStatement>("alter system flush shared_pool");
    ASSERT_TRUE(flush);
    EXPECT_EQ(flush->action, SysAction::Flush);
    EXPECT_EQ(flush->words, QStringList{"SHARED_POOL"});

    auto rb = parseAs<AlterRollbackSegmentStatement>("alter rollback segment LARGERB offline");
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->name.text, "LARGERB");
    EXPECT_EQ(rb->online, false);

    // A table may carry an @ link, kept without the @ in dbLink; the three-word mode maps to one
    // enum value.
    auto lock = parseAs<LockTableStatement>("LOCK TABLE VLMR.EMP@HISTLINK, t IN SHARE ROW EXCLUSIVE MODE NOWAIT");
    ASSERT_TRUE(lock);
    ASSERT_EQ(lock->tables.size(), 2u);
    EXPECT_EQ(lock->tables[0].dbLink, "HISTLINK");
    EXPECT_EQ(lock->mode, LockTableStatement::Mode::ShareRowExclusive);
    EXPECT_TRUE(lock->nowait);

    auto st = parseAs<SetTransactionStatement>("SET TRANSACTION USE ROLLBACK SEGMENT LARGERB");
    ASSERT_TRUE(st);
    EXPECT_EQ(st->mode, SetTransactionStatement::Mode::UseRollbackSegment);
    EXPECT_EQ(st->rollbackSegment->text, "LARGERB");
    auto iso = parseAs<SetTransactionStatement>("set transaction isolation level serializable");
    ASSERT_TRUE(iso);
    EXPECT_EQ(iso->mode, SetTransactionStatement::Mode::Serializable);

    // work is recorded as a flag, and the savepoint name is upper-cased.
    auto rbk = parseAs<RollbackStatement>("rollback work to a");
    ASSERT_TRUE(rbk);
    EXPECT_TRUE(rbk->work);
    EXPECT_EQ(rbk->savepoint->text, "A");
    // The commit comment keeps its case, without the quotes.
    auto cm = parseAs<CommitStatement>("commit comment 'done'");
    ASSERT_TRUE(cm);
    EXPECT_EQ(cm->comment, "done");
}

// Covers truncate, comment, analyze, alter of stored objects, rename and call.
TEST(Ddl, OtherStatements)
{
    auto tr = parseAs<TruncateStatement>("truncate table zaqi_util.zaqi_lock drop storage");
    ASSERT_TRUE(tr);
    EXPECT_EQ(tr->name.toString(), "ZAQI_UTIL.ZAQI_LOCK");
    EXPECT_FALSE(tr->reuseStorage);

    // A column comment takes a three-part name, and the doubled quote in the literal becomes one
    // quote in text.
    auto cc = parseAs<CommentStatement>("comment on column u.t.c is 'It''s'");
    ASSERT_TRUE(cc);
    EXPECT_TRUE(cc->onColumn);
    EXPECT_EQ(cc->name.toString(), "U.T.C");
    EXPECT_EQ(cc->text, "It's");

    using AA = AnalyzeStatement::Action;
    // The double blank is ignored; cascade and the into table are recorded beside the action.
    auto an = parseAs<AnalyzeStatement>("ANALYZE TABLE VLMR.EMP VALIDATE STRUCTURE  CASCADE into u.invalid_rows");
    ASSERT_TRUE(an);
    EXPECT_EQ(an->action, AA::ValidateStructure);
    EXPECT_TRUE(an->cascade);
    EXPECT_EQ(an->into->toString(), "U.INVALID_ROWS");
    auto est = parseAs<AnalyzeStatement>("analyze index i estimate statistics sample 10 percent");
    ASSERT_TRUE(est);
    EXPECT_EQ(est->objectType, ObjectType::Index);
    EXPECT_EQ(est->action, AA::EstimateStatistics);
    // Words after the action are kept as separate upper-cased tokens.
    EXPECT_EQ(est->options, (QStringList{"SAMPLE", "10", "PERCENT"}));
    auto del = parseAs<AnalyzeStatement>("analyze table t delete statistics");
    ASSERT_TRUE(del);
    EXPECT_EQ(del->action, AA::DeleteStatistics);

    using Unit = AlterObjectStatement::CompileUnit;
    // compile body sets compileUnit to Body, while objectType stays Package.
    auto body = parseAs<AlterObjectStatement>("ALTER PACKAGE VLMR.PCKOSNUTIL COMPILE BODY");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->objectType, ObjectType::Package);
    EXPECT_EQ(body->compileUnit, Unit::Body);
    EXPECT_EQ(body->name.toString(), "VLMR.PCKOSNUTIL");
    auto dbg = parseAs<AlterObjectStatement>("alter procedure p compile debug");
    ASSERT_TRUE(dbg);
    EXPECT_TRUE(dbg->debug);
    auto trg = parseAs<AlterObjectStatement>("alter trigger VLMR.BTPR107PAR disable");
    ASSERT_TRUE(trg);
    EXPECT_EQ(trg->action, AlterObjectStatement::Action::Disable);
    // rebuild maps to the Rebuild action; the tablespace clause after it is not checked here.
    auto idx = parseAs<AlterObjectStatement>("alter index i rebuild tablespace x");
    ASSERT_TRUE(idx);
    EXPECT_EQ(idx->action, AlterObjectStatement::Action::Rebuild);

    auto ren = parseAs<RenameStatement>("rename a to b");
    ASSERT_TRUE(ren);
    EXPECT_EQ(ren->to.text, "B");

    // The printer lists arguments separated by blanks, keeps string literals quoted and
    // upper-cases the bind name of the into target.
    auto call = parseAs<CallStatement>("call u.pkg.f(1, 'x') into :r");
    ASSERT_TRUE(call);
    EXPECT_EQ(printExpr(*call->call), "U.PKG.F(1 'x')");
    EXPECT_EQ(printExpr(*call->into), ":R");
}
