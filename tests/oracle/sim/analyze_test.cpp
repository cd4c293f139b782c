// ANALYZE and damaged tables: a full scan of a damaged table fails from the damaged block
// on while reads through an index find every row; validation lists the damaged rows.
#include "simtest.h"

#include "oracle/sim/storage/damage.h"

using namespace simtest;

namespace {

class DamagedTable : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        for (const char* sql : {"create table t (a number(5), b varchar2(20), constraint t_pk primary key (a))",
                                "insert into t select level, 'row ' || level from dual connect by level <= 100",
                                "commit"})
            ASSERT_FALSE(q(QString::fromUtf8(sql)).startsWith(QStringLiteral("ORA-"))) << sql;
        sim::damageTable(*server(), QStringLiteral("SYSTEM"), QStringLiteral("T"), 71, 3);
    }
    qint64 tableId() const { return server()->catalog()->relation(QStringLiteral("SYSTEM"), QStringLiteral("T"))->obj.id; }
    int code(const QString& sql) { return failure(*s, sql).code(); }
};

TEST_F(DamagedTable, FullScanFailsIndexReadsEveryRow)
{
    EXPECT_TRUE(q(QStringLiteral("select count(*) vseh from SYSTEM.T"))
                    .startsWith(QStringLiteral("ORA-01578: ORACLE data block corrupted (file # 1, block # ")));
    EXPECT_EQ(q(QStringLiteral("select * from SYSTEM.T where rownum=1")), QStringLiteral("1|row 1"));
    EXPECT_EQ(q(QStringLiteral("select /*+INDEX(T,T_PK)*/ count(*) vseh from SYSTEM.T")), QStringLiteral("100"));
    EXPECT_EQ(q(QStringLiteral("select b from SYSTEM.T where a = 72")), QStringLiteral("row 72"));
    EXPECT_EQ(code(QStringLiteral("select max(b) from SYSTEM.T where b like 'row%'")), 1578);
}

// The hint names its table as a statement names it: in double quotes exactly.
TEST_F(DamagedTable, TheIndexHintNamesQuotedTables)
{
    for (const char* sql : {"create table \"low t\" (a number constraint \"low t_PK\" primary key)",
                            "insert into \"low t\" select level from dual connect by level <= 10", "commit"})
        ASSERT_FALSE(q(QString::fromUtf8(sql)).startsWith(QStringLiteral("ORA-"))) << sql;
    sim::damageTable(*server(), QStringLiteral("SYSTEM"), QStringLiteral("low t"), 4, 2);
    EXPECT_EQ(code(QStringLiteral("select count(*) from SYSTEM.\"low t\"")), 1578);
    EXPECT_EQ(q(QStringLiteral("select /*+INDEX(\"low t\",\"low t_PK\")*/ count(*) from SYSTEM.\"low t\"")),
              QStringLiteral("10"));
    EXPECT_EQ(q(QStringLiteral("select /*+INDEX(SYSTEM.\"low t\" \"low t_PK\")*/ count(*) from SYSTEM.\"low t\"")),
              QStringLiteral("10"));
    EXPECT_EQ(code(QStringLiteral("select /*+INDEX(LOW, x)*/ count(*) from SYSTEM.\"low t\"")), 1578);
    EXPECT_EQ(q(QStringLiteral("select /*+INDEX(t t_pk)*/ count(*) from SYSTEM.T")), QStringLiteral("100"));
}

TEST_F(DamagedTable, CountsUpToTheDamagedRowWork)
{
    // The probes of a binary search for the first unreadable row of 100.
    for (int pos : {50, 63, 69, 70})
        EXPECT_EQ(q(QStringLiteral("select count(*) from SYSTEM.T where rownum<=%1").arg(pos)), QString::number(pos));
    for (int pos : {71, 72, 75})
        EXPECT_EQ(code(QStringLiteral("select count(*) from SYSTEM.T where rownum<=%1").arg(pos)), 1578) << pos;
}

TEST_F(DamagedTable, CopyMethodRescuesEveryRow)
{
    EXPECT_EQ(q(QStringLiteral(" create table SYSTEM.N as select * from SYSTEM.T where rownum<71")), QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral(" delete SYSTEM.T where rownum<71")), QStringLiteral("70 rows"));
    q(QStringLiteral("commit"));
    // The remaining rows one by one through the primary key.
    const QStringList keys =
        q(QStringLiteral("select /*+INDEX(SYSTEM.T,T_PK)*/ A from SYSTEM.T")).split(QLatin1Char('\n'));
    ASSERT_EQ(keys.size(), 30);
    for (const QString& key : keys) {
        const std::vector<ora::Bind> binds{in(QStringLiteral("A"), ora::Value::integer(key.toInt()), ora::Type::Number)};
        EXPECT_EQ(q(QStringLiteral("INSERT INTO SYSTEM.N select * from SYSTEM.T where A=:a"), binds), QStringLiteral("1 rows"));
        EXPECT_EQ(q(QStringLiteral("DELETE SYSTEM.T WHERE A=:a"), binds), QStringLiteral("1 rows"));
    }
    q(QStringLiteral("commit"));
    EXPECT_EQ(q(QStringLiteral("select count(*), sum(a) from SYSTEM.N")), QStringLiteral("100|5050"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from SYSTEM.T")), QStringLiteral("0"));
}

TEST_F(DamagedTable, ValidationListsTheDamagedRows)
{
    EXPECT_EQ(q(QStringLiteral("ANALYZE TABLE SYSTEM.T VALIDATE STRUCTURE ")),
              QStringLiteral("ORA-01498: block check failure - see trace file"));
    q(QStringLiteral(" create table INVALID_ROWS (  owner_name         varchar2(30),  table_name         varchar2(30),  "
                     "partition_name     varchar2(30),  subpartition_name  varchar2(30),  head_rowid         rowid,  "
                     "analyze_timestamp  date )"));
    EXPECT_EQ(q(QStringLiteral("ANALYZE TABLE SYSTEM.T VALIDATE STRUCTURE  CASCADE")), QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select owner_name, table_name, count(*), count(distinct head_rowid), "
                               "count(analyze_timestamp) from invalid_rows group by owner_name, table_name")),
              QStringLiteral("SYSTEM|T|3|3|3"));
    // A sound table passes and lists nothing.
    q(QStringLiteral("create table sound (x number primary key)"));
    EXPECT_EQ(q(QStringLiteral("ANALYZE TABLE SYSTEM.SOUND VALIDATE STRUCTURE  CASCADE")), QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from invalid_rows")), QStringLiteral("3"));
    // INTO names the list table.
    q(QStringLiteral("create table bad_rows as select * from invalid_rows where 1=0"));
    EXPECT_EQ(q(QStringLiteral("analyze table t validate structure into bad_rows")), QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from bad_rows")), QStringLiteral("3"));
    EXPECT_EQ(q(QStringLiteral("analyze table t validate structure into no_rows")),
              QStringLiteral("ORA-00942: table or view does not exist"));
}

TEST_F(DamagedTable, SkippedBlockIsPassedOverAndRepairedTableReads)
{
    sim::skipDamagedRows(*server(), tableId(), true);
    EXPECT_EQ(q(QStringLiteral("select count(*), max(a) from SYSTEM.T")), QStringLiteral("97|100"));
    sim::repairTable(*server(), tableId());
    EXPECT_EQ(q(QStringLiteral("select count(*) from SYSTEM.T")), QStringLiteral("100"));
}

TEST_F(DamagedTable, StatisticsNeedAFullScan)
{
    EXPECT_EQ(code(QStringLiteral("analyze table t compute statistics")), 1578);
    sim::repairTable(*server(), tableId());
    EXPECT_EQ(q(QStringLiteral("analyze table t compute statistics")), QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select num_rows, sample_size, count(last_analyzed) from user_tables "
                               "where table_name='T' group by num_rows, sample_size")),
              QStringLiteral("100|100|1"));
    EXPECT_EQ(q(QStringLiteral("select num_rows, distinct_keys from user_indexes where index_name='T_PK'")),
              QStringLiteral("100|100"));
    EXPECT_EQ(q(QStringLiteral("analyze table t delete statistics")), QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select num_rows, last_analyzed from user_tables where table_name='T'")),
              QStringLiteral("|"));
}

TEST(Analyze, RefusesWhatItCannotAnalyze)
{
    auto s = logon(QStringLiteral("KORNAB"), QStringLiteral("KORNAB"));
    EXPECT_EQ(run(*s, QStringLiteral("analyze table vlmr.narocila_partnerjev validate structure")),
              QStringLiteral("ORA-01702: a view is not appropriate here"));
    EXPECT_EQ(run(*s, QStringLiteral("analyze table vlmr.nosuch validate structure")),
              QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_EQ(run(*s, QStringLiteral("analyze index vlmr.nosuch validate structure")),
              QStringLiteral("ORA-01418: specified index does not exist"));
    s->logoff();
    auto limited = logon(QStringLiteral("ZAQI_AUDIT"), QStringLiteral("ZAQI_AUDIT"));
    EXPECT_EQ(run(*limited, QStringLiteral("analyze table vlmr.partnerji validate structure cascade")),
              QStringLiteral("ORA-01031: insufficient privileges"));
    EXPECT_EQ(run(*limited, QStringLiteral("analyze table aud_partnerji validate structure cascade")), QStringLiteral("OK"));
    limited->logoff();
}

}  // namespace
