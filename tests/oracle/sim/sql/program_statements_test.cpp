// Every statement form the program sends parses (the table is program_statements.sql).
#include <QFile>

#include "sqltest.h"
#include "support/testenv.h"

using namespace sqltest;

namespace {

QStringList programStatements()
{
    QFile f(testsupport::sourceDir() + "/tests/oracle/sim/sql/program_statements.sql");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList statements;
    for (const QString& block : QString::fromUtf8(f.readAll()).split("\n@@\n")) {
        QStringList lines;
        for (const QString& line : block.split('\n'))
            if (!line.startsWith("## "))
                lines << line;
        QString text = lines.join('\n');
        if (!text.trimmed().isEmpty())
            statements << text;
    }
    return statements;
}

}  // namespace

TEST(ProgramStatements, AllParse)
{
    const QStringList statements = programStatements();
    ASSERT_FALSE(statements.isEmpty());
    for (const QString& text : statements) {
        auto error = statementError(text);
        EXPECT_FALSE(error) << text.toStdString() << "\n-> " << (error ? error->what() : "");
    }
}

TEST(ProgramStatements, KindFollowsTheFirstWords)
{
    struct Case {
        const char* text;
        StatementKind kind;
    };
    const Case cases[] = {
        {"select 1 from dual", StatementKind::Select},
        {"(select 1 from dual) union (select 2 from dual)", StatementKind::Select},
        {"with a as (select 1 x from dual) select x from a", StatementKind::Select},
        {"insert into t values (1)", StatementKind::Insert},
        {"update t set a = 1", StatementKind::Update},
        {"delete t", StatementKind::Delete},
        {"create table t (a number)", StatementKind::CreateTable},
        {"create global temporary table t (a number) on commit preserve rows", StatementKind::CreateTable},
        {"alter table t add b date", StatementKind::AlterTable},
        {"drop table t cascade constraints purge", StatementKind::Drop},
        {"create unique index i on t (a)", StatementKind::CreateIndex},
        {"create or replace force view v as select 1 x from dual", StatementKind::CreateView},
        {"create sequence s", StatementKind::CreateSequence},
        {"alter sequence s increment by 2", StatementKind::AlterSequence},
        {"create public synonym s for u.t", StatementKind::CreateSynonym},
        {"truncate table t reuse storage", StatementKind::Truncate},
        {"comment on column t.c is 'x'", StatementKind::Comment},
        {"rename a to b", StatementKind::Rename},
        {"alter index i rebuild online", StatementKind::AlterObject},
        {"create user u identified by p", StatementKind::CreateUser},
        {"alter user u account lock", StatementKind::AlterUser},
        {"create role r not identified", StatementKind::CreateRole},
        {"grant select on t to public", StatementKind::Grant},
        {"revoke dba from u", StatementKind::Revoke},
        {"create public database link l.world connect to u identified by p using 'x'", StatementKind::CreateDatabaseLink},
        {"alter session set nls_language = SLOVENIAN", StatementKind::AlterSession},
        {"alter system kill session '12,345' immediate", StatementKind::AlterSystem},
        {"alter rollback segment largerb online", StatementKind::AlterRollbackSegment},
        {"lock table t in row share mode", StatementKind::LockTable},
        {"explain plan set statement_id = 'x' for select 1 from dual", StatementKind::ExplainPlan},
        {"commit work", StatementKind::Commit},
        {"rollback to savepoint a", StatementKind::Rollback},
        {"savepoint a", StatementKind::Savepoint},
        {"set transaction read only", StatementKind::SetTransaction},
        {"analyze table t compute statistics", StatementKind::Analyze},
        {"call p(1)", StatementKind::Call},
        {"create or replace procedure p is begin null; end;", StatementKind::CreatePlsql},
        {"declare x number; begin null; end;", StatementKind::Block},
        {"<<l>> begin null; end;", StatementKind::Block},
    };
    for (const Case& c : cases) {
        try {
            EXPECT_EQ(parseStatement(c.text)->kind, c.kind) << c.text;
        } catch (const ora::OracleError& e) {
            ADD_FAILURE() << c.text << ": " << e.what();
        }
    }
}
