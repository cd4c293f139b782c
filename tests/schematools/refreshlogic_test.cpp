// The table-refresh block: its text for the request's options, the requests it refuses,
// and the blocks run on the simulated server; the pipe messages and the parameter files.
#include "schematools/refreshlogic.h"

#include "oracle/common/error.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>

#include "support/window/windowfixture.h"

using namespace refresh;

namespace {

// The request each test starts from: two key columns that match the simulated tables' primary key
// (id, code), one marked column VAL, and delete on. The columns and flags are plain fields, so
// each test changes only what it checks.
RefreshRequest baseRequest()
{
    RefreshRequest r;
    r.sourceUser = "APP";
    r.sourceTable = "SRC";
    r.destUser = "APP";
    r.destTable = "DST";
    // Each key entry is a column name followed by its type. The order of the entries gives the
    // order of the cursor parameters sUnique1, sUnique2 and of the matching where terms.
    r.keys = QStringList{"ID NUMBER", "CODE VARCHAR2"};
    // Each column pairs a name with its marked flag. Only marked columns are compared and updated.
    // The list's order is the order of the insert's column and value lists.
    r.columns = {{"ID", false}, {"CODE", false}, {"VAL", true}, {"DATUMIPL", false}};
    r.deleteRows = true;
    return r;
}

// The block's text with LF for CR LF.
QString text(const RefreshRequest& r, bool pipeOn)
{
    // refreshBlock yields a list of lines that blockText joins with CR LF; the raw literals hold
    // LF only. The chr(13)||chr(10) in the pipe texts are PL/SQL expressions, not characters, so
    // the replace leaves them alone.
    return blockText(refreshBlock(r, pipeOn)).replace("\r\n", "\n");
}

// The whole text for the base request. The found row is tested on VAL alone: it is updated when
// the values differ or exactly one of them is null. intST starts at 0 in the first loop, so the
// first progress message comes at source row 101 and then every 100 rows. The delete loop resets
// intST to 1, so its first progress message comes at row 100. st counts the rows of both loops.
TEST(RefreshBlock, TwoKeysOneMarkWithDeleteAndThePipe)
{
    const QString expected = R"(DECLARE
  CURSOR cPrava is select * from APP.SRC;
  rS APP.SRC%ROWTYPE;
 CURSOR cOrig(sUnique1 NUMBER,sUnique2 VARCHAR2) is select * from APP.DST
    where ID=sUnique1 and CODE=sUnique2 for update;
  rD APP.DST%ROWTYPE;
 CURSOR cOrigDelete is select * from APP.DST for update;
 CURSOR cPravaDelete(sUnique1 NUMBER,sUnique2 VARCHAR2) is select * from APP.SRC
    where ID=sUnique1 and CODE=sUnique2 for update;
  popr INTEGER:=0;
  ni INTEGER:=0;
  st INTEGER:=0;
  pipe INTEGER;
  stDel INTEGER:=0;
  stDelNe INTEGER:=0;
  intSt INTEGER:=0;
  rt INTEGER;
  iError INTEGER:=0;
BEGIN
  Pipe:=dbms_pipe.create_pipe('REFRESH',20000);
  dbms_pipe.purge('REFRESH');
  dbms_pipe.reset_buffer;
  rt:=dbms_pipe.send_message('REFRESH');
  LOCK TABLE APP.DST IN EXCLUSIVE MODE NOWAIT;
  open cPrava;
  LOOP
    FETCH cPrava into rS;
    EXIT when cPrava%NOTFOUND;
    st:=st+1;
    open cOrig(rS.ID,rS.CODE);
    FETCH cOrig INTO rD;
    IF cOrig%FOUND THEN
      IF ((rS.VAL<> rD.VAL) or ( ( rS.VAL is null or rD.VAL is null) and not (rS.VAL is null and rD.VAL is null)) )
             THEN
         popr:=popr+1;
         update APP.DST set 
         VAL=rS.VAL
         where current of cOrig;
      END if;  
    ELSE 
      BEGIN
       INSERT INTO APP.DST
              (ID,CODE,VAL,DATUMIPL)
    values 
     (rS.ID,rS.CODE,rS.VAL,rS.DATUMIPL);
        ni:=ni+1;
      EXCEPTION
        WHEN OTHERS THEN
            iError:=iError+1;
            sendtoPipe('REFRESH','# ?+'||substr(to_char(rS.ID)||'  '||rS.CODE||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');
      END;
    END if;
    close cOrig;
    IF intST=100 THEN 
       intST:=1;
       sendtoPipe('REFRESH',' ?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?');
    ELSE 
       intST:=intst+1; 
    END if; 
  END LOOP;
  close cPrava;

  -- DELETE
  open cOrigDelete;
  intST:=1;
  LOOP
    FETCH cOrigDelete INTO rD;
    EXIT WHEN cOrigDelete%NOTFOUND;
    st:=st+1;
    IF intST=100 THEN 
       intST:=1;
       sendtoPipe('REFRESH',' ?S'||to_char(st)||'?D'||to_char(stDel)||'?');
    ELSE 
       intST:=intst+1; 
    END if; 
    open cPravaDelete(rD.ID,rD.CODE);
    FETCH cPravaDelete INTO rS;
    IF cPravaDelete%NOTFOUND THEN
      BEGIN
        DELETE APP.DST where current of cOrigDelete;
        stDel:=stDel+1;
      EXCEPTION
        WHEN OTHERS THEN
            iError:=iError+1;
            sendtoPipe('REFRESH','# ?-'||substr(to_char(rD.ID)||'  '||rD.CODE||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');
      END;
    END if;
    close cPravaDelete;
  END loop;
  close cOrigDelete;
  sendtoPipe('REFRESH','#/?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?D'||to_char(stDel)||'?');
  END;
)";
    // Comparing as std::string lets gtest print both texts when they differ.
    EXPECT_EQ(text(baseRequest(), true).toStdString(), expected.toStdString());
}

// Pieces of the text for the options: what it must hold and what it must not.
struct TextCase {
    // Printed with every failure of the case.
    const char* name;
    // Applied to a fresh base request before the text is built.
    std::function<void(RefreshRequest&)> change;
    // Passed to refreshBlock. It chooses pipe messages, or the f_error procedure and dbms_output.
    bool pipeOn;
    // Substrings that must appear in the text.
    QStringList holds;
    // Substrings that must not appear in the text.
    QStringList lacks;
};

TEST(RefreshBlock, TextFollowsTheOptions)
{
    // With no mark, every column but DATUMIPL, USER_IPL and the sequence field is set with no
    // test. With update off, a found row is left as it is. With delete off, the second loop is
    // dropped and the end message follows close cPrava. A procedure name turns DECLARE into CREATE
    // OR REPLACE. A link is appended to the source names only.
    const QList<TextCase> cases = {
        {"no mark: every comparable column updated without a test",
         [](RefreshRequest& r) { r.columns[2].marked = false; },
         true,
         {"      BEGIN", "         update APP.DST set \n         ID=rS.ID,CODE=rS.CODE,VAL=rS.VAL\n       \n         where current of cOrig;"},
         {"      IF ((", "      END if;  "}},
        {"update off", [](RefreshRequest& r) { r.update = false; }, true,
         {"    IF cOrig%FOUND THEN\n      null;\n    ELSE ", "  iError INTEGER:=0;\n  dovoliUpdate BOOLEAN:=false;\n"},
         {"popr:=popr+1", "update APP.DST"}},
        {"delete off", [](RefreshRequest& r) { r.deleteRows = false; }, true, {"  close cPrava;\n  sendtoPipe('REFRESH','#/?S"},
         {"cOrigDelete", "cPravaDelete", "-- DELETE"}},
        {"sequence: the insert draws the number, the update leaves it",
         [](RefreshRequest& r) {
             // The sequence field ID takes f_getSequence's value on insert and drops out of the
             // update set.
             r.sequence = true;
             r.seqField = "ID";
             r.seqName = "APP.SEQ_DST";
             // Unmarking VAL makes the update list every allowed column, which shows that ID is
             // absent from it.
             r.columns[2].marked = false;
         },
         true,
         {"  iSeq INTEGER;\n  FUNCTION f_getSequence RETURN INTEGER IS\n    cursor cSeq is select APP.SEQ_DST.nextval from "
          "dual;\n    seq INTEGER;\n  BEGIN\n    OPEN cSeq;\n    FETCH cSeq INTO seq;\n    CLOSE cSeq;\n    RETURN "
          "seq;\n  END;\n\nBEGIN",
          "      BEGIN\n       iSeq:=f_getSequence;\n       INSERT INTO APP.DST\n", "     (iSeq,rS.CODE,rS.VAL,rS.DATUMIPL);",
          "         CODE=rS.CODE,VAL=rS.VAL\n"},
         {"ID=rS.ID"}},
        {"pipe off, errors saved", [](RefreshRequest&) {}, false,
         {"\n  PROCEDURE f_error(type CHAR,cont CHAR) IS\n  BEGIN\n    insert into zaqi_util.zaqi_err (error_type,error_cont) "
          "values (type,cont);\n  END;\n\nBEGIN\n  LOCK TABLE",
          "            f_error('UNIQUE+',substr(to_char(rS.ID)||'  '||rS.CODE||'    '||SQLERRM,1,95));",
          "         f_error('DELETE',substr(to_char(rD.ID)||'  '||rD.CODE||'    '||SQLERRM,1,95));",
          "  dbms_output.put_line('APP.DST'||'  '||'ALL:'|| to_char(st)||'  UPDATED:'||to_char(popr)||'  "
          "INSERTED:'||to_char(ni)||'  DELETED:'||to_char(stDel)||'  ERRORS:'||to_char(iError));\n  f_error('APP.DST','ALL:'|| "
          "to_char(st)||'  UPDATED:'||to_char(popr)||'  INSERTED:'||to_char(ni)||'  DELETED:'||to_char(stDel)||'  "
          "ERRORS:'||to_char(iError));\n  END;"},
         {"dbms_pipe", "sendtoPipe", "dbms_output.put_line(type"}},
        {"pipe off, errors to the output buffer", [](RefreshRequest& r) { r.saveErrors = false; }, false,
         {"  BEGIN\n    dbms_output.put_line(type||'  '||cont);\n  END;"}, {"zaqi_err"}},
        {"procedure with a name", [](RefreshRequest& r) { r.procedure = true, r.procName = "APP.P_REFRESH"; }, true,
         {"CREATE OR REPLACE PROCEDURE APP.P_REFRESH IS\n  CURSOR cPrava"}, {"DECLARE"}},
        {"procedure without a name", [](RefreshRequest& r) { r.procedure = true; }, true, {"DECLARE\n  CURSOR cPrava"},
         {"PROCEDURE"}},
        {"a link names the source only", [](RefreshRequest& r) { r.link = "LNK"; }, true,
         {"  CURSOR cPrava is select * from APP.SRC@LNK;\n  rS APP.SRC@LNK%ROWTYPE;\n",
          " is select * from APP.DST\n", "cPravaDelete(sUnique1 NUMBER,sUnique2 VARCHAR2) is select * from APP.SRC@LNK\n",
          "  rD APP.DST%ROWTYPE;", "LOCK TABLE APP.DST IN"},
         {"DST@"}},
        {"one key of type CHAR", [](RefreshRequest& r) { r.keys = QStringList{"CODE CHAR"}; }, true,
         {" CURSOR cOrig(sUnique1 CHAR) is select * from APP.DST\n    where CODE=sUnique1 for update;",
          "    open cOrig(rS.CODE);", "substr(rS.CODE||chr(13)", "    open cPravaDelete(rD.CODE);"},
         {}},
        {"DATUMIPL and USER_IPL are inserted, never compared or updated",
         [](RefreshRequest& r) {
             // DATUMIPL and USER_IPL are marked here, yet they still stay out of the comparison
             // and the update. They keep their place in the insert's column order.
             r.columns = {{"DATUMIPL", true}, {"ID", false}, {"CODE", false}, {"USER_IPL", true}, {"VAL", true}};
         },
         true,
         {"     (DATUMIPL,ID,CODE,USER_IPL,VAL)", "      IF ((rS.VAL<> rD.VAL)", "         VAL=rS.VAL\n"},
         {"rS.DATUMIPL<>", "DATUMIPL=rS", "USER_IPL<>", "USER_IPL=rS"}},
        {"thirteen columns: six names on the first insert line, then seven",
         [](RefreshRequest& r) {
             // Thirteen unmarked columns. The insert lists break after six names and put the other
             // seven on the next line. The update set breaks after every three pairs: C1-C3,
             // C4-C6, C7-C9, C10-C12, then C13.
             r.columns.clear();
             for (int i = 1; i <= 13; ++i)
                 r.columns << RefreshColumn{QString("C%1").arg(i), false};
         },
         true,
         {"              (C1,C2,C3,C4,C5,C6\n       ,C7,C8,C9,C10,C11,C12,C13)",
          "     (rS.C1,rS.C2,rS.C3,rS.C4,rS.C5,rS.C6\n       ,rS.C7,rS.C8,rS.C9,rS.C10,rS.C11,rS.C12,rS.C13);",
          "         C1=rS.C1,C2=rS.C2,C3=rS.C3\n       ,C4=rS.C4,C5=rS.C5,C6=rS.C6\n       ,C7=rS.C7,C8=rS.C8,C9=rS.C9\n"
          "       ,C10=rS.C10,C11=rS.C11,C12=rS.C12\n       ,C13=rS.C13\n         where current of cOrig;"},
         {}},
        {"two marks joined by or",
         [](RefreshRequest& r) { r.columns[1].marked = true; },
         true,
         {"      IF ((rS.CODE<> rD.CODE) or ( ( rS.CODE is null or rD.CODE is null) and not (rS.CODE is null and rD.CODE is "
          "null)) )\n      or ((rS.VAL<> rD.VAL)",
          "         CODE=rS.CODE,VAL=rS.VAL\n"},
         {}},
    };
    // Each case starts from a new base request, so no change carries into the next case.
    for (const TextCase& c : cases) {
        RefreshRequest r = baseRequest();
        c.change(r);
        // A refused request is never built. The ASSERT stops the case before its text is checked.
        ASSERT_TRUE(refusals(r).isEmpty()) << c.name;
        const QString t = text(r, c.pipeOn);
        for (const QString& h : c.holds)
            EXPECT_TRUE(t.contains(h)) << c.name << "\nmissing:\n" << h.toStdString() << "\nin:\n" << t.toStdString();
        for (const QString& l : c.lacks)
            EXPECT_FALSE(t.contains(l)) << c.name << "\nholds: " << l.toStdString();
    }
}

// refusals returns its messages in a fixed order, and an empty list means the block may be built.
// The key message comes before the missing-data and same-tables messages.
TEST(RefreshBlock, IncompleteRequestsAreRefusedWithTheirMessages)
{
    const QList<std::pair<std::function<void(RefreshRequest&)>, QStringList>> cases = {
        {[](RefreshRequest& r) { r.keys.clear(); },
         {"Primary key on destination table is missing", "Data is Missing !"}},
        {[](RefreshRequest& r) {
             // With no keys and the source named like the destination, the list holds the key
             // message and "Same tables!", and not the missing-data message.
             r.keys.clear();
             // " dst " in the next case is also taken as the destination, so surrounding spaces
             // and case do not make the tables differ.
             r.sourceTable = "DST";
         },
         {"Primary key on destination table is missing", "Same tables!"}},
        {[](RefreshRequest& r) { r.sourceTable = " dst "; }, {"Same tables!"}},
        {[](RefreshRequest& r) { r.destUser.clear(); }, {"Data is Missing !"}},
        {[](RefreshRequest& r) { r.sourceTable.clear(); }, {"Data is Missing !"}},
        {[](RefreshRequest& r) {
             // Over a link, the same user and table name refer to another database, so nothing is
             // refused.
             r.sourceTable = "DST";
             r.link = "LNK";
         },
         {}},
        {[](RefreshRequest& r) {
             // Ten keys are one more than the nine allowed.
             r.keys.clear();
             for (int i = 1; i <= 10; ++i)
                 r.keys << QString("K%1 NUMBER").arg(i);
         },
         {"The unique key has more than 9 columns!"}},
        {[](RefreshRequest& r) {
             // The only marked columns are ones that are never updated, so with update on nothing
             // is left to set.
             r.columns = {{"ID", false}, {"DATUMIPL", true}, {"USER_IPL", true}};
         },
         {"No field to update: DATUMIPL, USER_IPL and the sequence field are never updated!"}},
        {[](RefreshRequest& r) {
             // With update off, the same kind of list is accepted: the no-field check applies only
             // when rows are updated.
             r.columns = {{"ID", false}, {"DATUMIPL", true}};
             r.update = false;
         },
         {}},
    };
    // Printed with a failure, because these cases carry no name.
    int i = 0;
    for (const auto& [change, messages] : cases) {
        RefreshRequest r = baseRequest();
        change(r);
        EXPECT_EQ(refusals(r), messages) << "case " << i;
        ++i;
    }
}

// Nine is the most keys accepted. The ninth parameter must appear both in the cursor's signature
// and in its where clause.
TEST(RefreshBlock, NineKeyColumnsGetTheirParameters)
{
    RefreshRequest r = baseRequest();
    r.keys.clear();
    for (int i = 1; i <= 9; ++i)
        r.keys << QString("K%1 NUMBER").arg(i);
    ASSERT_TRUE(refusals(r).isEmpty());
    const QString t = text(r, true);
    EXPECT_TRUE(t.contains("sUnique8 NUMBER,sUnique9 NUMBER) is select")) << t.toStdString();
    EXPECT_TRUE(t.contains("and K9=sUnique9 for update;"));
}

// --- Runs on the simulated server ---------------------------------------------------------------

class RefreshBlockRun : public testsupport::WindowTest {
protected:
    // Both tables have the base request's primary key. Row 1 differs in VAL and DATUMIPL, row 2 is
    // equal, row 3 is only in SRC and row 4 only in DST. A full run therefore updates 1 row,
    // inserts 1 and deletes 1.
    void SetUp() override
    {
        WindowTest::SetUp();
        // The user gives the APP schema that the tables belong to.
        sql("create user APP identified by APP");
        for (const char* t : {"SRC", "DST"})
            sql(QString("create table APP.%1 (id number, code varchar2(10), val varchar2(20), datumipl date, "
                        "primary key (id, code))")
                    .arg(t));
        sql("insert into APP.SRC values (1, 'A', 'one', date '2024-01-01')");
        sql("insert into APP.SRC values (2, 'B', 'two', null)");
        sql("insert into APP.SRC values (3, 'C', 'three', null)");
        sql("insert into APP.DST values (1, 'A', 'changed', date '2020-05-05')");
        sql("insert into APP.DST values (2, 'B', 'two', null)");
        sql("insert into APP.DST values (4, 'D', 'extra', null)");
        // The commit makes the rows visible to a second session. It also leaves main outside a
        // transaction, which the no-commit check relies on.
        sql("commit");
    }
    // Returns id, code, val and the date as YYYY-MM-DD, ordered by id. A null date comes back as
    // an empty string in the expectations.
    QList<QStringList> rows(const QString& table)
    {
        QList<QStringList> r;
        OracleDataSet ds(main->osOracle);
        ds.setSql("select id, code, val, to_char(datumipl, 'YYYY-MM-DD') from " + table + " order by id");
        ds.open();
        for (; !ds.eof(); ds.next())
            r << QStringList{ds.field(0).asString(), ds.field(1).asString(), ds.field(2).asString(), ds.field(3).asString()};
        return r;
    }
    // Takes dbms_output lines until none is left. Lines are kept only if enableDbmsOutput was
    // called before the block ran.
    QStringList output()
    {
        QStringList lines;
        while (auto line = main->osOracle->dbmsOutputLine())
            lines << *line;
        return lines;
    }
    // Ordered by the joined text, so the summary row "APP.DST | ..." sorts before an "UNIQUE+ |
    // ..." row.
    QString errors() { return rowsOfMain("select error_type || ' | ' || error_cont from zaqi_util.zaqi_err order by 1"); }
    // Returns the first column of each row, joined with LF.
    QString rowsOfMain(const QString& query)
    {
        QStringList lines;
        OracleDataSet ds(main->osOracle);
        ds.setSql(query);
        ds.open();
        for (; !ds.eof(); ds.next())
            lines << ds.field(0).asString();
        return lines.join("\n");
    }
    // Runs readPipe for the REFRESH pipe and returns its out bind. The tests take an empty result
    // as no message.
    QString readPipe()
    {
        OracleQuery q(main->osOracle);
        q.setSql("begin\n  readPipe('REFRESH',0,:outniz);\nend;");
        q.declareVariable("outniz", VariableType::String, ora::BindDirection::Out);
        q.execute();
        return q.variableText("outniz");
    }
};

// Base request with the pipe on.
TEST_F(RefreshBlockRun, DestinationMatchesTheSourceAndTheEndMessageCounts)
{
    sql(blockText(refreshBlock(baseRequest(), true)));
    // Row 1's VAL follows the source while its date stays. Row 3 is inserted and row 4 is deleted.
    EXPECT_EQ(rows("APP.DST"), (QList<QStringList>{{"1", "A", "one", "2020-05-05"},
                                                   {"2", "B", "two", ""},
                                                   {"3", "C", "three", ""}}))
        << "the marked column follows the source; DATUMIPL is never updated";
    QStringList messages;
    // Empty reads are skipped until a message arrives; after that, the first empty read ends the
    // loop. More than ten messages also ends it.
    for (QString m = readPipe(); !m.isEmpty() || messages.isEmpty(); m = readPipe()) {
        if (!m.isEmpty())
            messages << m;
        if (isEndMessage(m) || messages.size() > 10)
            break;
    }
    // S7 is 3 source rows plus the 4 destination rows scanned by the delete loop, counted after
    // row 3 was inserted. No count reaches 100, so only the end message arrives. U1, because the
    // equal row 2 is not updated.
    EXPECT_EQ(messages, QStringList{"/?S7?U1?I1?D1?"}) << "the equal row is not updated";
    // The block holds no commit, so its changes stay in main's open transaction.
    EXPECT_TRUE(main->osOracle->inTransaction()) << "the block never commits";
}

// Without marks, found rows 1 and 2 are both updated, even the equal one.
TEST_F(RefreshBlockRun, WithoutMarksEveryFoundRowIsUpdatedAndTheSummaryIsSaved)
{
    RefreshRequest r = baseRequest();
    r.columns[2].marked = false;
    r.deleteRows = false;
    // Output must be enabled before the block runs, or its put_line lines are not kept.
    main->osOracle->enableDbmsOutput(100000);
    sql(blockText(refreshBlock(r, false)));
    EXPECT_EQ(rows("APP.DST").size(), 4) << "without delete the extra row stays";
    // ALL:3, because with delete off st counts only the three source rows.
    EXPECT_EQ(output(), QStringList{"APP.DST  ALL:3  UPDATED:2  INSERTED:1  DELETED:0  ERRORS:0"});
    EXPECT_EQ(errors(), "APP.DST | ALL:3  UPDATED:2  INSERTED:1  DELETED:0  ERRORS:0");
}

// The unique index on VAL makes row 3's insert, with VAL 'extra', collide with row 4. Row 1's
// update to 'one' does not collide.
TEST_F(RefreshBlockRun, CollisionWithAUniqueIndexIsCaughtAndSaved)
{
    sql("create unique index APP.DST_VAL on APP.DST (val)");
    // The commit below makes this change the data the block reads.
    sql("update APP.SRC set val = 'extra' where id = 3");  // row 3 would insert a VAL that row 4 holds
    sql("commit");
    RefreshRequest r = baseRequest();
    r.deleteRows = false;
    sql(blockText(refreshBlock(r, false)));
    const QString saved = errors();
    // The exception handler catches the failed insert and the loop goes on: INSERTED:0 and
    // ERRORS:1. The error row holds the key "3  C", four spaces, then SQLERRM.
    EXPECT_TRUE(saved.startsWith("APP.DST | ALL:3  UPDATED:1  INSERTED:0  DELETED:0  ERRORS:1\nUNIQUE+ | 3  C    ORA-00001"))
        << saved.toStdString();
    // The rows left are 1, 2 and 4, since delete is off and the insert failed.
    EXPECT_EQ(rows("APP.DST").size(), 3);
}

TEST_F(RefreshBlockRun, CollisionReportedThroughThePipeWithItsKey)
{
    sql("create unique index APP.DST_VAL on APP.DST (val)");
    sql("update APP.SRC set val = 'extra' where id = 3");
    sql("commit");
    sql(blockText(refreshBlock(baseRequest(), true)));
    QStringList messages;
    for (int i = 0; i < 10; ++i) {
        const QString m = readPipe();
        if (!m.isEmpty())
            messages << m;
        if (isEndMessage(m))
            break;
    }
    // One error message and the end message. No count reaches 100, so no progress message arrives.
    ASSERT_EQ(messages.size(), 2) << messages.join("|").toStdString();
    // The block sends '# ?+...'; the text read back starts at the space after that #.
    EXPECT_TRUE(messages[0].startsWith(" ?+3  C\r\n    ORA-00001")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith("?"));
    // substr keeps at most 95 characters of the key and the error. The '?' stays outside it.
    EXPECT_LE(messages[0].size(), 2 + 95 + 1) << "key and error cut to 95 characters";
    // S6 is 3 source rows plus destination rows 1, 2 and 4. D1 is row 4, which has no source row.
    EXPECT_EQ(messages[1], "/?S6?U1?I0?D1?") << "the insert failed before the delete loop removed row 4";
    const PipeItems items = parsePipeMessage(messages[0]);
    ASSERT_EQ(items.errors.size(), 1);
    // mid(3, size-4) drops " ?+" and the last "?". The parser puts the error text after its label.
    EXPECT_EQ(items.errors[0], "ERROR ON INSERTING:   " + messages[0].mid(3, messages[0].size() - 4));
}

// The sequence starts at 100, and the key is CODE alone. Source row 3, with code C, is new, so it
// is inserted with ID 100 instead of 3. Row 1 is matched by code A and keeps its ID and its date.
// Delete is off, so row 4 stays.
TEST_F(RefreshBlockRun, SequenceNumbersInsertedRows)
{
    sql("create sequence APP.SEQ_DST start with 100");
    RefreshRequest r = baseRequest();
    r.deleteRows = false;
    r.keys = QStringList{"CODE VARCHAR2"};
    r.sequence = true;
    r.seqField = "ID";
    r.seqName = "APP.SEQ_DST";
    sql(blockText(refreshBlock(r, false)));
    EXPECT_EQ(rows("APP.DST"), (QList<QStringList>{{"1", "A", "one", "2020-05-05"},
                                                   {"2", "B", "two", ""},
                                                   {"4", "D", "extra", ""},
                                                   {"100", "C", "three", ""}}));
}

// The other session's exclusive lock makes the block's LOCK TABLE ... NOWAIT fail at once. Because
// of NOWAIT, sql throws instead of waiting.
TEST_F(RefreshBlockRun, ALockHeldElsewhereFailsTheBlockAndChangesNothing)
{
    OracleSession other;
    logOn(other);
    OracleQuery lock(&other);
    lock.setSql("lock table APP.DST in exclusive mode");
    lock.execute();
    EXPECT_THROW(sql(blockText(refreshBlock(baseRequest(), false))), ora::OracleError);
    // Releases the lock so that main can read the table.
    other.rollback();
    EXPECT_EQ(rows("APP.DST").size(), 3);
    // "changed" shows that row 1 was never updated.
    EXPECT_EQ(rows("APP.DST")[0][2], "changed");
}

// The link points back at the simulated server, so the source is read through LNK while DST is
// local. The result matches the run without a link.
TEST_F(RefreshBlockRun, TheBlockRunsOverALink)
{
    sql("create database link LNK connect to SYSTEM identified by MANAGER using 'sim:memory'");
    RefreshRequest r = baseRequest();
    r.link = "LNK";
    sql(blockText(refreshBlock(r, false)));
    EXPECT_EQ(rows("APP.DST"), (QList<QStringList>{{"1", "A", "one", "2020-05-05"},
                                                   {"2", "B", "two", ""},
                                                   {"3", "C", "three", ""}}));
}

// Names that are not plain upper-case names reach the block in quotes, everywhere they
// stand; the block runs on them.
TEST_F(RefreshBlockRun, NamesThatNeedQuotesAreQuoted)
{
    sql("create table APP.\"Mixed Src\" (\"Id\" number primary key, \"my col\" varchar2(20), val varchar2(20))");
    sql("create table APP.\"dst t\" (\"Id\" number primary key, \"my col\" varchar2(20), val varchar2(20))");
    sql("create sequence APP.\"seq x\"");
    sql("insert into APP.\"Mixed Src\" values (1, 'a', 'x')");
    sql("insert into APP.\"Mixed Src\" values (2, 'b', 'y')");
    sql("insert into APP.\"dst t\" values (1, 'old', 'x')");
    sql("insert into APP.\"dst t\" values (3, 'gone', 'z')");
    sql("commit");
    // Built from scratch, since the base columns and keys do not fit these tables. The sequence
    // fills VAL.
    RefreshRequest r;
    r.sourceUser = r.destUser = "APP";
    r.sourceTable = "Mixed Src";
    r.destTable = "dst t";
    r.keys = QStringList{"Id NUMBER"};
    r.columns = {{"Id", false}, {"my col", true}, {"VAL", false}};
    r.deleteRows = true;
    r.sequence = true;
    r.seqField = "VAL";
    // The sequence name is split at its dot and the part "seq x" is quoted.
    r.seqName = "APP.seq x";
    const QString block = blockText(refreshBlock(r, false));
    for (const char* piece : {"select * from APP.\"Mixed Src\";", "rD APP.\"dst t\"%ROWTYPE;", "\"Id\"=sUnique1 ",
                              "open cOrig(rS.\"Id\");", "((rS.\"my col\"<> rD.\"my col\")", "\"my col\"=rS.\"my col\"",
                              "(\"Id\",\"my col\",VAL)", "select APP.\"seq x\".nextval", "to_char(rS.\"Id\")"})
        EXPECT_TRUE(block.contains(piece)) << piece;
    // Row 1 is found and its marked "my col" differs, so it is set to 'a'. VAL is the sequence
    // field, so it keeps 'x'. Row 2 is inserted with VAL 1, the new sequence's first value, and
    // row 3 is deleted. Ordered as text, "1 a x" comes before "2 b 1".
    sql(block);
    // Needed because the block does not commit.
    sql("commit");
    EXPECT_EQ(rowsOfMain("select \"Id\" || ' ' || \"my col\" || ' ' || val from APP.\"dst t\" order by 1"), "1 a x\n2 b 1");
}

// A destination whose quoted name holds a quote: the summary names it in a text, where the
// quote is doubled, and the block runs.
TEST_F(RefreshBlockRun, ADestinationNameWithAQuoteStaysInsideTheSummaryText)
{
    sql("create table APP.\"O'Dst\" (id number, code varchar2(10), val varchar2(20), datumipl date, "
        "primary key (id, code))");
    // The table is created empty, so every source row is inserted and none is deleted.
    RefreshRequest r = baseRequest();
    r.destTable = "O'Dst";
    const QStringList block = refreshBlock(r, false);
    // Inside the quoted identifier the quote stays single. Inside the PL/SQL string literal it is
    // doubled.
    EXPECT_TRUE(blockText(block).contains("f_error('APP.\"O''Dst\"',"));
    sql(blockText(block));
    sql("commit");
    EXPECT_EQ(rowsOfMain("select count(*) from APP.\"O'Dst\""), "3");
}

// --- Pipe messages and parameter files ----------------------------------------------------------

TEST(RefreshPipeMessage, ItemsOfTheMessages)
{
    // A progress message of the first loop: S, U and I, with no D.
    PipeItems p = parsePipeMessage(" ?S100?U5?I3?");
    EXPECT_EQ((QStringList{p.counter, p.updated, p.inserted}), (QStringList{"100", "5", "3"}));
    EXPECT_FALSE(p.hasDeleted);
    // A progress message of the delete loop carries only S and D.
    p = parsePipeMessage(" ?S300?D7?");
    EXPECT_TRUE(p.hasCounter && p.hasDeleted && !p.hasUpdated);
    EXPECT_EQ(p.deleted, "7");
    // A message that starts with "/" is the end message and holds all four counts.
    p = parsePipeMessage("/?S7?U2?I1?D1?");
    EXPECT_EQ((QStringList{p.counter, p.updated, p.inserted, p.deleted}), (QStringList{"7", "2", "1", "1"}));
    EXPECT_TRUE(isEndMessage("/?S7?U2?I1?D1?"));
    EXPECT_FALSE(isEndMessage(" ?S7?"));
    // A "-" item is a failed delete. Its text is labelled and keeps its CR LF.
    p = parsePipeMessage(" ?-4  D\r\n    ORA-02292: child record found?");
    EXPECT_EQ(p.errors, QStringList{"ERROR ON DELETING:   4  D\r\n    ORA-02292: child record found"});
    // The unknown item Q1 is passed over, and S2 after it is still read.
    p = parsePipeMessage(" ?Q1?S2?");
    EXPECT_EQ(p.counter, "2") << "an unknown kind is skipped";
    p = parsePipeMessage(" ?S2");
    EXPECT_FALSE(p.hasCounter) << "an item without its ? is not read";
    // An error item runs to the message's last "?", so "?S9" inside the key is not read as a
    // counter.
    p = parsePipeMessage(" ?+A?S9  X\r\n    ORA-00001: unique constraint?");
    EXPECT_FALSE(p.hasCounter) << "a key holding ? does not split the message";
    EXPECT_EQ(p.errors, QStringList{"ERROR ON INSERTING:   A?S9  X\r\n    ORA-00001: unique constraint"});
}

// The reading of the pipe against a block that sends its messages while the window reads:
// every order in which the block's sends, the end of its call and the window's reads can
// fall is tried. A read returns the next message or, when none comes, an empty text.
struct PipeModel {
    QStringList sends;  // as readPipe returns them: the first is the block's empty message
    bool fails = false;  // the call fails after its sends
    // Passed to PipeReading's constructor. It is false for a block that sends nothing.
    bool endExpected = true;

    // Walks every order; returns the first order that lost a message or never ended.
    std::optional<QString> fault() const { return walk(0, false, {}, {}, PipeReading(endExpected), 0, 0, QString()); }

private:
    // A depth-first search over every interleaving. sent counts the block's steps: up to
    // sends.size() are sends, the next is the return, and beyond that the call has returned.
    // reading marks a read under way, pipe holds the queued messages, read holds the non-empty
    // ones taken, reads and readsAfter count reads started in all and after the return, and order
    // records the steps for the fault text.
    std::optional<QString> walk(int sent, bool reading, QStringList pipe, QStringList read, PipeReading r, int reads,
                                int readsAfter, QString order) const
    {
        // The return is the step after the last send, so it has happened once sent exceeds
        // sends.size().
        const bool returned = sent > sends.size();
        // The reading may stop only after the end message or the return. Unless the call failed,
        // it must have taken every non-empty send in order.
        if (!reading && r.finished()) {
            QStringList expected;
            for (const QString& m : sends)
                if (!m.isEmpty())
                    expected << m;
            if (!returned && !r.endSeen())
                return order + " : the reading ended before the call and its end message";
            if (!fails && read != expected)
                return order + " : read " + read.join(" | ");
            return std::nullopt;
        }
        // Bounds the reads after the return. A reading still going after more than sends+3 of them
        // is reported as never ending.
        if (readsAfter > sends.size() + 3)
            return order + " : the reading does not end";
        // Also keeps the recursion finite while the block has not yet returned.
        if (!returned && reads > sends.size() + 2)
            return std::nullopt;  // the window read in vain long enough: nothing new follows
        // The block's next step: a send, then the end of its call.
        if (!returned) {
            // The block's step works on copies, so the window's branch below starts from the same
            // state.
            QStringList p = pipe;
            PipeReading q = r;
            // The step after the last send is the return, which tells the reading whether the call
            // failed.
            if (sent < sends.size())
                p << sends[sent];
            else
                q.blockReturned(fails);
            if (auto f = walk(sent + 1, reading, p, read, q, reads, readsAfter,
                              order + (sent < sends.size() ? " send" : " return")))
                return f;
        }
        // The window's next step: a read begins, or the one under way returns.
        PipeReading q = r;
        // Starting a read counts it, and counts it again in readsAfter once the call has returned.
        if (!reading) {
            q.readStarting();
            return walk(sent, true, pipe, read, q, reads + 1, readsAfter + (returned ? 1 : 0), order + " read(");
        }
        // A read returns the oldest queued message, or an empty text when the pipe is empty.
        QStringList p = pipe, got = read;
        const QString text = p.isEmpty() ? QString() : p.takeFirst();
        if (!text.isEmpty())
            got << text;
        q.readReturned(text);
        return walk(sent, false, p, got, q, reads, readsAfter, order + (text.isEmpty() ? " '')" : " msg)"));
    }
};

TEST(RefreshPipeReading, NoMessageIsLostWhereverTheCallReturns)
{
    // The models are a full run with an error, a progress message and the end message; an end
    // message alone; a call that fails after an error and sends no end message; and a block that
    // sends nothing.
    const PipeModel models[] = {
        {{"", " ?+1\r\n    ORA-00001?", " ?S101?U1?I0?", "/?S150?U1?I0?D0?"}},
        {{"", "/?S4?U2?I0?D0?"}},
        {{"", " ?+1?"}, true},
        {{}, false, false},  // a block that creates a procedure sends nothing
    };
    for (const PipeModel& m : models) {
        const std::optional<QString> fault = m.fault();
        // On a fault, prints the sends and the interleaving that lost a message or never ended.
        EXPECT_FALSE(fault) << m.sends.join(" | ").toStdString() << "\n" << fault.value_or("").toStdString();
    }
}

// No end message arrives after the call returns. The reading stops after two empty reads and
// reports the end as missing.
TEST(RefreshPipeReading, EndsWithTheCallWhenTheEndMessageNeverComes)
{
    PipeReading r;
    r.readStarting();
    r.readReturned(" ?S101?U1?I0?");
    r.blockReturned(false);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(r.finished()) << "read " << i;
        r.readStarting();
        r.readReturned("");
    }
    EXPECT_TRUE(r.finished());
    EXPECT_TRUE(r.endMissing());
}

TEST(RefreshRfsFile, SectionsEndAtHashLines)
{
    // "#comment" opens no section, and "#" and "#next" each close one. Keys and values are
    // upper-cased and trimmed, and spaces around "=" are dropped: "owners=app" gives OWNERS and
    // APP, "Tables=DST " gives DST.
    const QList<RfsSection> s = parseRfs({"#comment", "owners=app", "Tables=DST ", "#", "", "OWNERD = APP", "#next",
                                          "tabled=SRC", "no equals"});
    ASSERT_EQ(s.size(), 3);
    EXPECT_TRUE(s[0].closed);
    ASSERT_EQ(s[0].settings.size(), 2);
    EXPECT_EQ(s[0].settings[0].key, "OWNERS");
    EXPECT_EQ(s[0].settings[0].value, "APP");
    EXPECT_EQ(s[0].settings[1].value, "DST");
    EXPECT_TRUE(s[1].closed) << "a blank line opens a section";
    EXPECT_EQ(s[1].settings[0].key, "OWNERD");
    EXPECT_FALSE(s[2].closed) << "the last section lacks its #";
}

// A value that goes into the block must have the form of what it names: a file cannot
// put code into the block its reader runs.
TEST(RefreshRfsFile, ValuesNotOfTheirFormAreRefused)
{
    // Each line is paired with whether its value is accepted. Names take letters, digits, _, $ and
    // # but no space; only DBLD takes a dot. FIELDS is a comma list of names, each UNIQUE entry
    // needs a column and a type, and SEQUENCE is a field, a comma and a qualified name.
    const struct {
        const char* line;
        bool good;
    } cases[] = {
        {"OWNERS=APP", true},
        {"TABLES=T_1$#", true},
        {"TABLED=T T", false},
        {"OWNERD=APP.X", false},
        {"DBLD=LNK.EXAMPLE", true},
        {"DBLD=LNK;X", false},
        {"FIELDS=A, B_2", true},
        {"FIELDS=A,B) or (1=1", false},
        {"UNIQUE= ID NUMBER , CODE  VARCHAR2, T TIMESTAMP(6) WITH TIME ZONE", true},
        {"UNIQUE=ID NUMBER) is select 1 from dual; x", false},
        {"UNIQUE=ID", false},
        {"SEQUENCE=ID , APP.SEQ_X", true},
        {"SEQUENCE=ID,1 FROM DUAL;G INT:=U3.F;CURSOR C IS SELECT U3.S", false},
        {"SEQUENCE=ID X,S", false},
        {"SEQUENCE=nocomma at all;", true},  // without a comma it changes nothing
        {"UPDATE=whatever", true},
    };
    // Each line becomes a closed section of its own.
    for (const auto& c : cases) {
        const QList<RfsSection> s = parseRfs({c.line, "#"});
        ASSERT_EQ(s.size(), 1);
        const QStringList problems = rfsProblems(s[0]);
        EXPECT_EQ(problems.isEmpty(), c.good) << c.line;
        if (!c.good) {
            // The message shows the line as the parser holds it: upper-cased, with spaces around
            // "=" dropped.
            const QString line = QString(c.line).toUpper().replace(QRegularExpression(" *= *"), "=");
            EXPECT_EQ(problems, QStringList{"Not a valid value in the parameter file: " + line}) << c.line;
        }
    }
}

// The link and the key's types go into the block as they are: whatever fills the
// window's boxes, a block is built only from those of their form.
TEST(RefreshBlock, LinkAndKeyTypesOfAnotherFormAreRefused)
{
    // The link and the key entries are checked for form before any block text is made.
    RefreshRequest r = baseRequest();
    r.link = "L; drop table X";
    EXPECT_EQ(refusals(r), QStringList{"Not a valid database link: L; drop table X"});
    r = baseRequest();
    r.keys = QStringList{"ID NUMBER) is select 1 from dual"};
    EXPECT_EQ(refusals(r), QStringList{"Not a valid unique key entry (column and type): ID NUMBER) is select 1 from dual"});
    // typedName is what the quoting tests rely on: "Mixed Tab" keeps its case and is quoted in the
    // block.
    EXPECT_EQ(typedName("app"), "APP") << "a plain name typed in small letters is the name in capitals";
    EXPECT_EQ(typedName("Mixed Tab"), "Mixed Tab");
}

TEST(RefreshRfsFile, SectionSetsTheRequestAndLoadsTheColumnsBeforeMarking)
{
    // The first section names every setting, and the second names only the tables and a SEQUENCE
    // without a comma.
    const QList<RfsSection> s = parseRfs({"OWNERS=app", "TABLES=dst", "OWNERD=app", "TABLED=src", "FIELDS=VAL, CODE",
                                          "update=false", "DELETE=TRUE", "UNIQUE= ID NUMBER , CODE  VARCHAR2",
                                          "SEQUENCE=ID , app.seq_dst", "COMMIT=TRUE", "#", "OWNERS=APP", "TABLES=DST2",
                                          "OWNERD=APP", "TABLED=SRC", "SEQUENCE=nocomma", "#"});
    ASSERT_EQ(s.size(), 2);
    RefreshRequest r;
    // Preset, so that a section without DBLD can be seen to blank the link.
    r.link = "OLD";
    bool commitStat = false;
    int loads = 0;
    // Called after the section has set the table names: it checks the source name, then replaces
    // the columns and the key. That shows which settings are applied after the load.
    auto load = [&](RefreshRequest& q) {
        ++loads;
        EXPECT_EQ(q.sourceName(), "APP.SRC");
        q.columns = {{"ID", false}, {"CODE", false}, {"VAL", false}};
        q.keys = QStringList{"ID NUMBER"};
    };
    // TABLES and OWNERS name the destination, and TABLED and OWNERD the source. UNIQUE is applied
    // after the load and replaces its key. FIELDS marks columns of the loaded list, so VAL and
    // CODE are marked and ID is not. The sequence name is upper-cased, and COMMIT=TRUE sets
    // commitStat.
    applyRfsSection(s[0], r, commitStat, load);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(r.destName(), "APP.DST");
    EXPECT_EQ(r.sourceName(), "APP.SRC") << "the section blanks the link";
    EXPECT_FALSE(r.update);
    EXPECT_TRUE(r.deleteRows);
    EXPECT_EQ(r.keys, (QStringList{"ID NUMBER", "CODE VARCHAR2"}));
    EXPECT_TRUE(r.sequence);
    EXPECT_EQ(r.seqField, "ID");
    EXPECT_EQ(r.seqName, "APP.SEQ_DST");
    EXPECT_TRUE(commitStat);
    EXPECT_EQ((QList<bool>{r.columns[0].marked, r.columns[1].marked, r.columns[2].marked}), (QList<bool>{false, true, true}));
    // The second section names TABLES, so the list reloads; what it does not name stays.
    applyRfsSection(s[1], r, commitStat, load);
    // The second section names TABLES again, so load runs once more. update, deleteRows and
    // commitStat keep the first section's values.
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(r.destTable, "DST2");
    EXPECT_FALSE(r.update);
    EXPECT_TRUE(r.deleteRows);
    EXPECT_TRUE(commitStat);
    EXPECT_EQ(r.keys, QStringList{"ID NUMBER"}) << "the reload's key";
    EXPECT_EQ(r.seqField, "ID") << "a SEQUENCE without a comma changes nothing";
}

}  // namespace
