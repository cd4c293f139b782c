#!/usr/bin/env python3
"""Writes corpus.sql beside this script: statements for the simulated server made from
random pieces of SQL and PL/SQL (valid, odd and broken), each ended by a line "/".
The same seed gives the same corpus; run it again after changing the pieces."""
import os
import random

rng = random.Random(31)

TABLES = {
    "fz_a": ["n", "s", "d"],
    "fz_b": ["id", "n", "txt"],
}
NUMBERS = ["0", "1", "-1", "0.5", "-0.000001", "12345678901234567890123", "1234567890.1234567891",
           "9e18", "-9223372036854775808", "9223372036854775807", "1e125", "1e-130", "99999999999999999999999999999999999999",
           "3", "7", "2.5", ".1", "-.5"]
STRINGS = ["'x'", "''", "'a''b'", "'čšž'", "'%'", "'_'", "'12'", "'-3.5'", "'2024-02-29'", "'  pad '", "'x' || chr(0)",
           "'ORA-00942'", "'select 1 from dual'", "q'[a;b]'", "'€'"]
DATES = ["sysdate", "date '2020-02-29'", "to_date('31.12.1999','DD.MM.YYYY')", "trunc(sysdate, 'MM')",
         "timestamp '2020-01-01 10:00:00'", "to_date('0001-01-01','YYYY-MM-DD')"]
FUNCS1 = ["abs", "sign", "floor", "ceil", "sqrt", "ln", "exp", "length", "upper", "lower", "initcap", "trim", "ltrim",
          "rtrim", "to_char", "to_number", "to_date", "ascii", "chr", "reverse", "soundex", "round", "trunc", "lengthb",
          "nvl2", "dump", "vsize", "rawtohex", "hextoraw", "coalesce", "greatest", "least", "count", "sum", "avg", "min",
          "max", "stddev", "variance", "median"]
FUNCS2 = ["nvl", "mod", "power", "round", "trunc", "substr", "instr", "lpad", "rpad", "replace", "to_char",
          "to_date", "to_number", "coalesce", "greatest", "least", "nullif", "add_months", "months_between", "log",
          "atan2", "remainder", "bitand", "concat", "trim", "regexp_like", "regexp_substr", "decode", "next_day",
          "last_day", "listagg", "ratio_to_report"]
OPS = ["+", "-", "*", "/", "||"]
CMPS = ["=", "<>", "<", ">=", "!=", "like", "is null", "is not null", "between 1 and", "in (1, 2,"]


def literal():
    k = rng.random()
    if k < 0.45:
        return rng.choice(NUMBERS)
    if k < 0.8:
        return rng.choice(STRINGS)
    if k < 0.95:
        return rng.choice(DATES)
    return "null"


def column(table):
    return rng.choice(TABLES[table]) if table else literal()


def expr(depth, table=None):
    if depth <= 0 or rng.random() < 0.25:
        return column(table) if table and rng.random() < 0.5 else literal()
    k = rng.random()
    if k < 0.3:
        return f"{expr(depth - 1, table)} {rng.choice(OPS)} {expr(depth - 1, table)}"
    if k < 0.5:
        return f"{rng.choice(FUNCS1)}({expr(depth - 1, table)})"
    if k < 0.7:
        return f"{rng.choice(FUNCS2)}({expr(depth - 1, table)}, {expr(depth - 1, table)})"
    if k < 0.8:
        return f"case when {cond(depth - 1, table)} then {expr(depth - 1, table)} else {expr(depth - 1, table)} end"
    if k < 0.88:
        return f"(select {expr(depth - 1)} from dual)"
    if k < 0.94:
        return f"cast({expr(depth - 1, table)} as {rng.choice(['number', 'varchar2(3)', 'date', 'number(5,2)', 'char(2)'])})"
    return f"({expr(depth - 1, table)})"


def cond(depth, table=None):
    c = rng.choice(CMPS)
    left = expr(depth, table)
    if c in ("is null", "is not null"):
        return f"{left} {c}"
    if c == "between 1 and":
        return f"{left} between 1 and {expr(depth, table)}"
    if c == "in (1, 2,":
        return f"{left} in (1, 2, {expr(depth, table)})"
    s = f"{left} {c} {expr(depth, table)}"
    if rng.random() < 0.2:
        s = f"not ({s}) {rng.choice(['and', 'or'])} {cond(depth - 1, table)}" if depth > 0 else s
    return s


def select():
    table = rng.choice(list(TABLES) + ["dual"])
    t = None if table == "dual" else table
    cols = ", ".join(expr(rng.randint(0, 4), t) for _ in range(rng.randint(1, 3)))
    s = f"select {cols} from {table}"
    if rng.random() < 0.5:
        s += f" where {cond(2, t)}"
    if rng.random() < 0.2:
        s += f" group by {expr(1, t)}"
    if rng.random() < 0.3:
        s += f" order by {rng.randint(1, 4)}"
    if rng.random() < 0.1:
        s += f" union all select {cols} from dual"
    if rng.random() < 0.1:
        s = f"select count(*) from ({s})"
    return s


def dml():
    table = rng.choice(list(TABLES))
    cols = TABLES[table]
    k = rng.random()
    if k < 0.4:
        return f"insert into {table} values ({', '.join(expr(2) for _ in cols)})"
    if k < 0.7:
        return f"update {table} set {rng.choice(cols)} = {expr(2, table)} where {cond(1, table)}"
    if k < 0.85:
        return f"delete from {table} where {cond(1, table)}"
    return f"merge into {table} t using (select {expr(1)} v from dual) x on (t.{cols[0]} = x.v) " \
           f"when matched then update set t.{cols[1]} = {expr(1)} when not matched then insert ({cols[0]}) values (x.v)"


def plsql():
    k = rng.random()
    if k < 0.25:
        return (f"declare v number; s varchar2(30); begin v := {expr(2)}; s := {expr(2)}; "
                f"if {cond(1)} then dbms_output.put_line(v); elsif v is null then null; else s := s || v; end if; "
                f"exception when value_error then null; when zero_divide then raise; end;")
    if k < 0.45:
        n = rng.choice(["3", "0", "-1", "null", "1e3", "2.5"])
        return (f"declare type tt is table of varchar2(20) index by {rng.choice(['pls_integer', 'varchar2(10)'])}; "
                f"t tt; i {rng.choice(['pls_integer', 'varchar2(10)'])}; c number := 0; begin "
                f"for j in 1 .. {n} loop t(j * {rng.choice(['-1', '1', '3'])}) := {expr(1)}; end loop; "
                f"t.delete({rng.choice(['1', '-3', 'null', '2, 9'])}); i := t.{rng.choice(['first', 'last'])}; "
                f"while i is not null and c < 100 loop c := c + 1; i := t.{rng.choice(['next', 'prior'])}(i); end loop; "
                f"if t.exists({rng.choice(['1', 'null', '-3'])}) then c := t.count; end if; end;")
    if k < 0.6:
        return (f"begin execute immediate '{select().replace(chr(39), chr(39) * 2)}'; "
                f"exception when others then dbms_output.put_line(sqlerrm); end;")
    if k < 0.75:
        return (f"declare cursor c is {select()}; begin for r in c loop null; end loop; "
                f"open c; close c; close c; end;")
    if k < 0.85:
        return (f"declare n number := {rng.choice(['0', '1', '5'])}; function f(x number) return number is "
                f"begin if x <= 0 then return 0; end if; return x + f(x - 1); end; "
                f"begin n := f(n); raise_application_error(-20{rng.randint(0, 999):03d}, 'n=' || n); end;")
    return (f"begin for i in 1 .. {rng.choice(['3', '0', '1e2'])} loop "
            f"insert into fz_b(id, n) values (i, {expr(1)}); end loop; rollback; end;")


def ddl():
    k = rng.random()
    name = f"fz_x{rng.randint(1, 6)}"
    if k < 0.3:
        return f"create table {name} as {select()}"
    if k < 0.5:
        return f"create or replace view {name} as {select()}"
    if k < 0.6:
        return f"drop table {name}"
    if k < 0.7:
        return f"create index {name}_i on fz_b({rng.choice(['n', 'txt', 'upper(txt)', 'n, id', 'nosuch'])})"
    if k < 0.8:
        return f"alter table fz_a add ({name} {rng.choice(['number', 'varchar2(0)', 'date default sysdate', 'number(40)', 'blob'])})"
    if k < 0.9:
        return (f"create or replace trigger {name}_t before insert on fz_a for each row "
                f"begin :new.n := {expr(1)}; end;")
    return (f"create or replace function {name}_f(p number) return number is begin "
            f"return {expr(2)}; end;")


def broken(text):
    """A statement with a cut, a doubled or a stray token."""
    words = text.split(" ")
    k = rng.random()
    if k < 0.4 and len(words) > 2:
        return " ".join(words[: rng.randint(1, len(words) - 1)])
    if k < 0.7:
        i = rng.randrange(len(words))
        words.insert(i, rng.choice(["(", ")", ",", "select", "from", "'", "\"", "end;", "1", "||", "::", "@x", ":b"]))
        return " ".join(words)
    i = rng.randrange(len(words))
    return " ".join(words[:i] + words[i + 1:])


def main():
    out = [
        "create table fz_a (n number, s varchar2(20), d date)",
        "create table fz_b (id number primary key, n number(10,2), txt varchar2(100))",
        "insert into fz_a values (1, 'one', date '2020-01-01')",
        "insert into fz_a values (-2.5, null, null)",
        "insert into fz_b values (1, 1.5, 'x')",
        "insert into fz_b values (2, null, 'čšž')",
        "commit",
    ]
    # The shapes that once overran the stack, recursed without end or lost digits.
    out += [
        "select " + "+".join(["1"] * 3712) + " from dual",
        "select " + "nvl(" * 2208 + "1" + ", 2)" * 2208 + " from dual",
        "select " + "(select " * 2080 + "1 from dual)" * 2080 + " from dual",
        "select " + "(" * 8448 + "1" + ")" * 8448 + " from dual",
        "begin " + "if 1 = 1 then " * 6656 + "null;" + " end if;" * 6656 + " end;",
        "select " + " union all select ".join(["1 from dual"] * 3000),
        "create or replace trigger fz_a_self after insert on fz_a for each row begin insert into fz_a(n) values (:new.n + 1); end;",
        "insert into fz_a(n) values (100)",
        "drop trigger fz_a_self",
        "create or replace procedure fz_rd(p number) as begin execute immediate 'begin fz_rd(' || (p + 1) || '); end;'; end;",
        "begin fz_rd(1); end;",
        "create or replace trigger fz_b_ddl before insert on fz_b begin execute immediate 'create table fz_in_trigger (n number)'; end;",
        "insert into fz_b(id) values (77)",
        "drop trigger fz_b_ddl",
        "select 12345678901234567890123 n, cast(1234567890.1234567891 as number(20,10)) m from dual",
        "select sum(x) from (select 9e18 x from dual union all select 9e18 from dual)",
        "select mod(-9223372036854775808, 3) from dual",
        "select coalesce(1) from dual",
        # Analytic functions where none may stand, with frames Oracle refuses or takes,
        # of names that are no analytic function; a NUL in a literal; a compound of more
        # a hierarchy down a long chain (a NUL in a literal and the compound of more tables
        # than the storage takes in one statement are made by the test itself).
        "select n from fz_a where row_number() over (order by 1) = 1",
        "select n, ratio_to_report(n) over () from fz_a",
        "select n, sum(n) over (range 1 preceding) from fz_a",
        "select n, sum(n) over (order by n, s range 1 preceding) from fz_a",
        "select n, sum(n) over (order by s range 1 preceding) from fz_a",
        "select n, sum(n) over (order by n range) from fz_a",
        "select n, sum(n) over (order by n range between 1 preceding and 2 following) from fz_a",
        "select n, sum(n) over (order by n rows between 1 following and 1 preceding) from fz_a",
        "select n, sum(n) over (order by n rows between unbounded following and current row) from fz_a",
        "select n, sum(n) over (order by n rows -1 preceding) from fz_a",
        "select n, stddev(n) over (order by n rows 1 preceding) from fz_a",
        "select nosuch(1) over () from dual",
        "select upper('a') over () from dual",
        "create table fz_chain (id number primary key, parent number)",
        "create index fz_chain_parent on fz_chain (parent)",
        "insert into fz_chain select level, level - 1 from dual connect by level <= 20000",
        "select count(*), max(level) from fz_chain start with id = 1 connect by prior id = parent",
        "update fz_chain set parent = 20000 where id = 1",
        "select count(*) from fz_chain start with id = 1 connect by prior id = parent",
        "delete from fz_chain where id > 100",
        "update fz_chain set parent = 100 where id = 1",
        "select count(*) from fz_chain start with id = 1 connect by nocycle prior id = parent",
        "drop table fz_chain",
    ]
    makers = [(select, 0.35), (dml, 0.15), (plsql, 0.2), (ddl, 0.1)]
    while len(out) < 423:
        k = rng.random()
        acc = 0.0
        stmt = None
        for maker, weight in makers:
            acc += weight
            if k < acc:
                stmt = maker()
                break
        if stmt is None:
            stmt = broken(rng.choice([select, dml, plsql, ddl])())
        out.append(stmt)
        if rng.random() < 0.05:
            out.append(rng.choice(["commit", "rollback", "savepoint s1", "rollback to s1"]))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus.sql")
    with open(path, "w", encoding="utf-8") as f:
        for s in out:
            f.write(s.replace("\n/\n", "\n") + "\n/\n")


if __name__ == "__main__":
    main()
