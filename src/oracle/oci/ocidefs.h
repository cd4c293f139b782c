#pragma once
// The Oracle Call Interface as this program uses it: scalar types, handle types,
// constants and the calls, declared from Oracle's published description of the
// interface (OCI Programmer's Guide: "OCI Relational Functions", "Handle and Descriptor
// Attributes", "Data Types").
//
// The back end never links against these calls: it looks each one up by name in the
// client library it opens at run time (ociclient.h), so the declarations serve only
// for the types of those look-ups. The stand-in client library of the tests defines
// the same calls, and the compiler holds both sides to these declarations.
#include <cstddef>

namespace oci {

// Scalar types.
using ub1 = unsigned char;
using sb1 = signed char;
using ub2 = unsigned short;
using sb2 = short;
using ub4 = unsigned int;
using sb4 = int;
using ub8 = unsigned long long;
using sb8 = long long;
using sword = int;
using OraText = unsigned char;

// Handles and descriptors: opaque to the caller.
struct OCIEnv;
struct OCIError;
struct OCIServer;
struct OCISvcCtx;
struct OCISession;
struct OCIStmt;
struct OCIBind;
struct OCIDefine;
struct OCIParam;
struct OCISnapshot;

// Return codes.
inline constexpr sword OCI_SUCCESS = 0;
inline constexpr sword OCI_SUCCESS_WITH_INFO = 1;
inline constexpr sword OCI_NO_DATA = 100;
inline constexpr sword OCI_ERROR = -1;
inline constexpr sword OCI_INVALID_HANDLE = -2;
inline constexpr sword OCI_NEED_DATA = 99;
inline constexpr sword OCI_STILL_EXECUTING = -3123;
inline constexpr sword OCI_CONTINUE = -24200;

// Modes.
inline constexpr ub4 OCI_DEFAULT = 0x00000000;
inline constexpr ub4 OCI_THREADED = 0x00000001;  // environment: handles used by several threads
inline constexpr ub4 OCI_SYSDBA = 0x00000002;    // session begin
inline constexpr ub4 OCI_DYNAMIC_FETCH = 0x00000002;  // define: data through a callback, in pieces
inline constexpr ub4 OCI_DATA_AT_EXEC = 0x00000002;   // bind: data through callbacks (RETURNING INTO)
inline constexpr ub4 OCI_CRED_RDBMS = 1;         // session begin: user name and password

// Handle types.
inline constexpr ub4 OCI_HTYPE_ENV = 1;
inline constexpr ub4 OCI_HTYPE_ERROR = 2;
inline constexpr ub4 OCI_HTYPE_SVCCTX = 3;
inline constexpr ub4 OCI_HTYPE_STMT = 4;
inline constexpr ub4 OCI_HTYPE_BIND = 5;
inline constexpr ub4 OCI_HTYPE_DEFINE = 6;
inline constexpr ub4 OCI_HTYPE_SERVER = 8;
inline constexpr ub4 OCI_HTYPE_SESSION = 9;
// Descriptor types.
inline constexpr ub4 OCI_DTYPE_PARAM = 53;

// Attributes. The numbers of the select-list (parameter descriptor) attributes and of
// the handle attributes overlap: which one is meant follows from the handle type.
inline constexpr ub4 OCI_ATTR_DATA_SIZE = 1;     // ub2: maximum size in bytes
inline constexpr ub4 OCI_ATTR_DATA_TYPE = 2;     // ub2: SQLT_ code of the column
inline constexpr ub4 OCI_ATTR_NAME = 4;          // OraText* + ub4 length
inline constexpr ub4 OCI_ATTR_PRECISION = 5;     // sb2 in a select list
inline constexpr ub4 OCI_ATTR_SCALE = 6;         // sb1
inline constexpr ub4 OCI_ATTR_IS_NULL = 7;       // ub1: the column allows NULL
inline constexpr ub4 OCI_ATTR_SERVER = 6;        // service context: its server handle
inline constexpr ub4 OCI_ATTR_SESSION = 7;       // service context: its session handle
inline constexpr ub4 OCI_ATTR_ROW_COUNT = 9;     // ub4: rows processed (DML), rows fetched so far (query)
inline constexpr ub4 OCI_ATTR_PREFETCH_ROWS = 11;  // ub4: rows sent ahead with the execute and each fetch
inline constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;  // ub4: columns of the select list
inline constexpr ub4 OCI_ATTR_ROWS_RETURNED = 42;  // ub4, bind handle: rows a RETURNING clause gave
inline constexpr ub4 OCI_ATTR_USERNAME = 22;     // OraText*
inline constexpr ub4 OCI_ATTR_PASSWORD = 23;     // OraText*
inline constexpr ub4 OCI_ATTR_STMT_TYPE = 24;    // ub2: OCI_STMT_ code
inline constexpr ub4 OCI_ATTR_PARSE_ERROR_OFFSET = 129;  // ub2: byte offset of a parse error in the text
inline constexpr ub4 OCI_ATTR_ROWS_FETCHED = 197;  // ub4: rows delivered by the last fetch
inline constexpr ub4 OCI_ATTR_CHAR_USED = 285;   // ub1: the length is counted in characters
inline constexpr ub4 OCI_ATTR_CHAR_SIZE = 286;   // ub2: length in characters
inline constexpr ub4 OCI_ATTR_TRANSACTION_IN_PROGRESS = 484;  // boolean (int): the session has a transaction

// Statement types (OCI_ATTR_STMT_TYPE); 0 for every other statement.
inline constexpr ub2 OCI_STMT_UNKNOWN = 0;
inline constexpr ub2 OCI_STMT_SELECT = 1;
inline constexpr ub2 OCI_STMT_UPDATE = 2;
inline constexpr ub2 OCI_STMT_DELETE = 3;
inline constexpr ub2 OCI_STMT_INSERT = 4;
inline constexpr ub2 OCI_STMT_CREATE = 5;
inline constexpr ub2 OCI_STMT_DROP = 6;
inline constexpr ub2 OCI_STMT_ALTER = 7;
inline constexpr ub2 OCI_STMT_BEGIN = 8;
inline constexpr ub2 OCI_STMT_DECLARE = 9;
inline constexpr ub2 OCI_STMT_CALL = 10;
inline constexpr ub2 OCI_STMT_MERGE = 16;

// Statement language and fetch orientation.
inline constexpr ub4 OCI_NTV_SYNTAX = 1;
inline constexpr ub2 OCI_FETCH_NEXT = 0x02;

// Pieces of a piecewise (dynamic) define.
inline constexpr ub1 OCI_ONE_PIECE = 0;
inline constexpr ub1 OCI_FIRST_PIECE = 1;
inline constexpr ub1 OCI_NEXT_PIECE = 2;
inline constexpr ub1 OCI_LAST_PIECE = 3;

// External data types (SQLT_), for describing columns and for binds and defines.
inline constexpr ub2 SQLT_CHR = 1;      // VARCHAR2 / text without terminator
inline constexpr ub2 SQLT_NUM = 2;      // NUMBER in Oracle's internal form
inline constexpr ub2 SQLT_INT = 3;      // signed integer
inline constexpr ub2 SQLT_FLT = 4;      // floating point
inline constexpr ub2 SQLT_STR = 5;      // zero-terminated text
inline constexpr ub2 SQLT_VNU = 6;      // NUMBER with its length byte first (22 bytes)
inline constexpr ub2 SQLT_LNG = 8;      // LONG
inline constexpr ub2 SQLT_DAT = 12;     // DATE (7 bytes)
inline constexpr ub2 SQLT_BFLOAT = 21;  // native float
inline constexpr ub2 SQLT_BDOUBLE = 22; // native double
inline constexpr ub2 SQLT_BIN = 23;     // RAW
inline constexpr ub2 SQLT_LBI = 24;     // LONG RAW
inline constexpr ub2 SQLT_AFC = 96;     // CHAR
inline constexpr ub2 SQLT_AVC = 97;     // CHARZ
inline constexpr ub2 SQLT_IBFLOAT = 100;   // BINARY_FLOAT column
inline constexpr ub2 SQLT_IBDOUBLE = 101;  // BINARY_DOUBLE column
inline constexpr ub2 SQLT_CUR = 102;    // cursor
inline constexpr ub2 SQLT_RDD = 104;    // ROWID
inline constexpr ub2 SQLT_CLOB = 112;
inline constexpr ub2 SQLT_BLOB = 113;
inline constexpr ub2 SQLT_BFILEE = 114;
inline constexpr ub2 SQLT_RSET = 116;   // REF CURSOR (a statement handle)
inline constexpr ub2 SQLT_DATE = 184;   // ANSI DATE
inline constexpr ub2 SQLT_TIMESTAMP = 187;
inline constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
inline constexpr ub2 SQLT_INTERVAL_YM = 189;
inline constexpr ub2 SQLT_INTERVAL_DS = 190;
inline constexpr ub2 SQLT_UROWID = 208;
inline constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;

// Character set ids for OCIEnvNlsCreate.
inline constexpr ub2 OCI_AL32UTF8 = 873;

// The size of the buffer for one number in Oracle's internal form (SQLT_VNU).
inline constexpr int OCI_NUMBER_SIZE = 22;

// The callback of a dynamic define: asked once per piece of a value for the buffer of
// the piece; returns OCI_CONTINUE.
using OCICallbackDefine = sb4 (*)(void* octxp, OCIDefine* defnp, ub4 iter, void** bufpp, ub4** alenp,
                                  ub1* piecep, void** indp, ub2** rcodep);

// The callbacks of a dynamic bind: the in-callback gives the value to send (a RETURNING
// INTO variable sends none), the out-callback the buffer for each value returned.
using OCICallbackInBind = sb4 (*)(void* ictxp, OCIBind* bindp, ub4 iter, ub4 index, void** bufpp, ub4* alenp,
                                  ub1* piecep, void** indp);
using OCICallbackOutBind = sb4 (*)(void* octxp, OCIBind* bindp, ub4 iter, ub4 index, void** bufpp, ub4** alenp,
                                   ub1* piecep, void** indp, ub2** rcodep);

extern "C" {

sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4 mode, void* ctxp, void* (*malocfp)(void*, size_t),
                      void* (*ralocfp)(void*, void*, size_t), void (*mfreefp)(void*, void*), size_t xtramemsz,
                      void** usrmempp, ub2 charset, ub2 ncharset);
sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t xtramem_sz, void** usrmempp);
sword OCIHandleFree(void* hndlp, ub4 type);
sword OCIDescriptorFree(void* descp, ub4 type);
sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                 OCIError* errhp);
sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, OCIError* errhp);
sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz,
                  ub4 type);

sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len, ub4 mode);
sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4 mode);
sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode);
sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode);

sword OCIStmtPrepare2(OCISvcCtx* svchp, OCIStmt** stmthp, OCIError* errhp, const OraText* stmttext, ub4 stmt_len,
                      const OraText* key, ub4 keylen, ub4 language, ub4 mode);
sword OCIStmtRelease(OCIStmt* stmthp, OCIError* errhp, const OraText* key, ub4 keylen, ub4 mode);
sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                     const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode);
sword OCIStmtFetch2(OCIStmt* stmthp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4 fetchOffset, ub4 mode);
sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos);

sword OCIBindByName2(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, const OraText* placeholder,
                     sb4 placeh_len, void* valuep, sb8 value_sz, ub2 dty, void* indp, ub4* alenp, ub2* rcodep,
                     ub4 maxarr_len, ub4* curelep, ub4 mode);
sword OCIBindDynamic(OCIBind* bindp, OCIError* errhp, void* ictxp, OCICallbackInBind icbfp, void* octxp,
                     OCICallbackOutBind ocbfp);
sword OCIDefineByPos2(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position, void* valuep,
                      sb8 value_sz, ub2 dty, void* indp, ub4* rlenp, ub2* rcodep, ub4 mode);
sword OCIDefineDynamic(OCIDefine* defnp, OCIError* errhp, void* octxp, OCICallbackDefine ocbfp);
// The distance in bytes between the values (and indicators, lengths, return codes) of
// consecutive rows of a define: an array of structures rather than of values.
sword OCIDefineArrayOfStruct(OCIDefine* defnp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 rlskip, ub4 rcskip);

sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
sword OCIBreak(void* hndlp, OCIError* errhp);
sword OCIReset(void* hndlp, OCIError* errhp);

}  // extern "C"

}  // namespace oci
