// Positions of nodes and the source texts the engine cuts from the statement.
#include "sqltest.h"

using namespace sqltest;

TEST(Spans, UnaliasedSelectItemsKeepTheirText)
{
    const QString text = "select count(*), 1+2, a . b ,nvl( x , 0 ),(a+b), t.*, -1 neg, 'x'||y \"Q\"\nfrom t";
    auto q = parseSelect(text);
    ASSERT_TRUE(q);
    const QStringList expected = {"count(*)", "1+2", "a . b", "nvl( x , 0 )", "(a+b)", "t.*", "-1", "'x'||y"};
    ASSERT_EQ(q->items.size(), size_t(expected.size()));
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(q->items[i].expr->sourceIn(text), expected[i]);
    // Aliases, quoted or not, are not part of the expression's text.
    EXPECT_EQ(q->items[6].alias->text, "NEG");
    EXPECT_EQ(q->items[7].alias->text, "Q");
    EXPECT_TRUE(q->items[7].alias->quoted);
    EXPECT_EQ(q->items[7].sourceIn(text), "'x'||y \"Q\"");
    EXPECT_EQ(q->items[4].expr->parens, 1);
}

TEST(Spans, NodesStartAtTheirFirstToken)
{
    const QString text = "select a\n  from t\n where x =\n\t(y + 1) * 2";
    auto q = parseSelect(text);
    ASSERT_TRUE(q);
    const auto* cmp = q->where->as<BinaryExpr>();
    ASSERT_TRUE(cmp);
    EXPECT_EQ(cmp->pos.line, 3);
    EXPECT_EQ(cmp->pos.column, 8);
    EXPECT_EQ(cmp->sourceIn(text), "x =\n\t(y + 1) * 2");
    const auto* mul = cmp->right->as<BinaryExpr>();
    ASSERT_TRUE(mul);
    EXPECT_EQ(mul->pos.line, 4);
    EXPECT_EQ(mul->pos.column, 2);  // the "(" after a TAB
    EXPECT_EQ(mul->left->sourceIn(text), "(y + 1)");
    const auto* from = q->from[0]->as<TableName>();
    ASSERT_TRUE(from);
    EXPECT_EQ(from->pos.line, 2);
    EXPECT_EQ(from->pos.column, 8);
    EXPECT_EQ(q->pos.offset, 0);
    EXPECT_EQ(q->end, text.size());
}

TEST(Spans, DefaultsChecksAndViewTextsAsWritten)
{
    const QString table =
        "create table t (a number(5) default 1 +  2 not null,\n"
        "  b varchar2(10 char) default 'x' constraint ck_b check (b in ('x', 'Y')))";
    auto ct = parseAs<CreateTableStatement>(table);
    ASSERT_TRUE(ct);
    ASSERT_EQ(ct->columns.size(), 2u);
    EXPECT_EQ(ct->columns[0].defaultText, "1 +  2");
    EXPECT_EQ(ct->columns[1].defaultText, "'x'");
    ASSERT_EQ(ct->columns[1].constraints.size(), 1u);
    EXPECT_EQ(ct->columns[1].constraints[0].checkText, "b in ('x', 'Y')");
    EXPECT_EQ(ct->columns[1].constraints[0].name->text, "CK_B");

    const QString view = "create or replace view v (a, b) as\n  select x, y from t where z = 1\n with read only";
    auto cv = parseAs<CreateViewStatement>(view);
    ASSERT_TRUE(cv);
    EXPECT_EQ(cv->queryText, "select x, y from t where z = 1");
    EXPECT_TRUE(cv->readOnly);
    EXPECT_EQ(cv->columns.size(), 2u);

    auto ep = parseAs<ExplainPlanStatement>("explain plan into u.plan for  update t set a = 1");
    ASSERT_TRUE(ep);
    EXPECT_EQ(ep->statementText, "update t set a = 1");
    EXPECT_EQ(ep->statement->kind, StatementKind::Update);
    EXPECT_EQ(ep->into->toString(), "U.PLAN");
}

TEST(Spans, PlsqlUnitsKeepTheirSourceFromTheUnitKeyword)
{
    const QString text = "create or replace\nPROCEDURE Scott.P(a number) is\nbegin\n  null;\nend;\n\n";
    auto u = parseAs<CreatePlsqlStatement>(text);
    ASSERT_TRUE(u);
    EXPECT_TRUE(u->orReplace);
    EXPECT_EQ(u->objectType, ObjectType::Procedure);
    EXPECT_EQ(u->name.toString(), "SCOTT.P");
    EXPECT_EQ(u->source, "PROCEDURE Scott.P(a number) is\nbegin\n  null;\nend;");
    EXPECT_EQ(u->sourcePos.line, 2);
    EXPECT_EQ(u->sourcePos.column, 1);
    EXPECT_EQ(u->sourceOffset, 18);

    auto body = parseAs<CreatePlsqlStatement>("create package body pk is end;");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->objectType, ObjectType::PackageBody);
    EXPECT_EQ(body->name.toString(), "PK");
    EXPECT_EQ(body->source, "package body pk is end;");
}

TEST(Spans, TriggerHeader)
{
    const QString text =
        "CREATE OR REPLACE TRIGGER vlmr.audit_emp\n"
        "AFTER INSERT OR UPDATE OF sal, comm OR DELETE ON vlmr.emp\n"
        "REFERENCING NEW AS n OLD AS o\n"
        "FOR EACH ROW\n"
        "WHEN (n.sal > 0)\n"
        "DECLARE x number;\nBEGIN\n  :n.sal := 1;\nEND;";
    auto t = parseAs<CreatePlsqlStatement>(text);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->objectType, ObjectType::Trigger);
    EXPECT_EQ(t->name.toString(), "VLMR.AUDIT_EMP");
    EXPECT_EQ(t->timing, CreatePlsqlStatement::Timing::After);
    ASSERT_EQ(t->events.size(), 3u);
    EXPECT_EQ(t->events[0].type, CreatePlsqlStatement::TriggerEvent::Type::Insert);
    EXPECT_EQ(t->events[1].type, CreatePlsqlStatement::TriggerEvent::Type::Update);
    ASSERT_EQ(t->events[1].columns.size(), 2u);
    EXPECT_EQ(t->events[1].columns[1].text, "COMM");
    EXPECT_EQ(t->events[2].type, CreatePlsqlStatement::TriggerEvent::Type::Delete);
    EXPECT_EQ(t->table->toString(), "VLMR.EMP");
    EXPECT_EQ(t->referencingNew->text, "N");
    EXPECT_EQ(t->referencingOld->text, "O");
    EXPECT_TRUE(t->forEachRow);
    EXPECT_EQ(t->whenText, "n.sal > 0");
    ASSERT_TRUE(t->when);
    EXPECT_EQ(printExpr(*t->when), "(> N.SAL 0)");
    EXPECT_EQ(text.mid(t->bodyOffset, 7), "DECLARE");
    EXPECT_EQ(t->bodyPos.line, 6);
    EXPECT_TRUE(t->source.startsWith("TRIGGER vlmr.audit_emp\nAFTER"));
    EXPECT_TRUE(t->source.endsWith("END;"));

    auto before = parseAs<CreatePlsqlStatement>("create trigger t before insert on v begin null; end;");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->timing, CreatePlsqlStatement::Timing::Before);
    EXPECT_FALSE(before->forEachRow);
}

TEST(Spans, BlocksAndHints)
{
    const QString block = "  DECLARE\n  x number;\nBEGIN\n  x := 1;\nEND;\n";
    auto b = parseAs<BlockStatement>(block);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->text, "DECLARE\n  x number;\nBEGIN\n  x := 1;\nEND;");
    EXPECT_EQ(b->pos.column, 3);

    auto q = parseSelect("select /*+ INDEX(t, i) */ a from t");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->hint, "INDEX(t, i)");
    auto ins = parseAs<InsertStatement>("insert /*+ APPEND */ into t select * from u");
    ASSERT_TRUE(ins);
    EXPECT_EQ(ins->hint, "APPEND");
    auto upd = parseAs<UpdateStatement>("update /*+ FULL(t) */ t set a = 1");
    ASSERT_TRUE(upd);
    EXPECT_EQ(upd->hint, "FULL(t)");
    auto del = parseAs<DeleteStatement>("delete /*+ FULL(t) */ from t");
    ASSERT_TRUE(del);
    EXPECT_EQ(del->hint, "FULL(t)");
    EXPECT_TRUE(del->fromKeyword);
}
