#pragma once
// Our own declarations of the part of the Oracle Call Interface (OCI) that the
// Oracle kind uses. Nothing here is taken from a vendor header: every name,
// signature and number below was written from Oracle's public documentation,
// "Oracle Call Interface Programmer's Guide" (releases 9.2 to 19c), chapter and
// page named at each group. The client library is opened at run time
// (OciLoader.h); the program never links against it.
//
// Basic types (Guide, "OCI Programming Basics", "OCI Data Types": ub1/ub2/ub4
// unsigned 8/16/32 bits, sb1/sb2/sb4 signed, sword a signed int, oraub8 an
// unsigned 64-bit integer, OraText an unsigned char).
#include <cstddef>
#include <cstdint>

namespace qm::oci {

using ub1 = uint8_t;
using sb1 = int8_t;
using ub2 = uint16_t;
using sb2 = int16_t;
using ub4 = uint32_t;
using sb4 = int32_t;
using sword = int;
using uword = unsigned int;
using oraub8 = uint64_t;
using OraText = unsigned char;

// Opaque handles and descriptors (Guide, "Handles" and "Descriptors" in
// "OCI Programming Basics").
struct OCIEnv;
struct OCIError;
struct OCISvcCtx;
struct OCIStmt;
struct OCIBind;
struct OCIDefine;
struct OCIServer;
struct OCISession;
struct OCISnapshot;
struct OCIParam;
struct OCILobLocator;

// Return codes (Guide, "Error Handling in OCI", table "OCI Return Codes").
inline constexpr sword OCI_SUCCESS = 0;
inline constexpr sword OCI_SUCCESS_WITH_INFO = 1;
inline constexpr sword OCI_NEED_DATA = 99;
inline constexpr sword OCI_NO_DATA = 100;
inline constexpr sword OCI_ERROR = -1;
inline constexpr sword OCI_INVALID_HANDLE = -2;
inline constexpr sword OCI_STILL_EXECUTING = -3123;

// Handle types for OCIHandleAlloc / OCIHandleFree (Guide, "OCIHandleAlloc()",
// parameter "type"; numeric values as listed in the handle-type table of the
// appendix "Handle and Descriptor Attributes").
inline constexpr ub4 OCI_HTYPE_ENV = 1;
inline constexpr ub4 OCI_HTYPE_ERROR = 2;
inline constexpr ub4 OCI_HTYPE_SVCCTX = 3;
inline constexpr ub4 OCI_HTYPE_STMT = 4;
inline constexpr ub4 OCI_HTYPE_BIND = 5;
inline constexpr ub4 OCI_HTYPE_DEFINE = 6;
inline constexpr ub4 OCI_HTYPE_DESCRIBE = 7;
inline constexpr ub4 OCI_HTYPE_SERVER = 8;
inline constexpr ub4 OCI_HTYPE_SESSION = 9;
inline constexpr ub4 OCI_HTYPE_TRANS = 10;

// Descriptor types (Guide, "OCIDescriptorAlloc()", parameter "type").
inline constexpr ub4 OCI_DTYPE_LOB = 50;
inline constexpr ub4 OCI_DTYPE_PARAM = 53;

// Attribute ids for OCIAttrGet / OCIAttrSet (Guide, appendix "Handle and
// Descriptor Attributes"). Several numbers are shared by attributes of
// different handle types; the handle type decides which one is meant.
inline constexpr ub4 OCI_ATTR_DATA_SIZE = 1;        // parameter descriptor: ub2
inline constexpr ub4 OCI_ATTR_DATA_TYPE = 2;        // parameter descriptor: ub2
inline constexpr ub4 OCI_ATTR_NAME = 4;             // parameter descriptor: OraText*
inline constexpr ub4 OCI_ATTR_PRECISION = 5;        // parameter descriptor: sb2 (ub1 for implicit describe)
inline constexpr ub4 OCI_ATTR_SCALE = 6;            // parameter descriptor: sb1
inline constexpr ub4 OCI_ATTR_SERVER = 6;           // service context: OCIServer*
inline constexpr ub4 OCI_ATTR_SESSION = 7;          // service context: OCISession*
inline constexpr ub4 OCI_ATTR_IS_NULL = 7;          // parameter descriptor: ub1
inline constexpr ub4 OCI_ATTR_ROW_COUNT = 9;        // statement: ub4
inline constexpr ub4 OCI_ATTR_PREFETCH_ROWS = 11;   // statement: ub4
inline constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;     // statement: ub4
inline constexpr ub4 OCI_ATTR_USERNAME = 22;        // session: OraText*
inline constexpr ub4 OCI_ATTR_PASSWORD = 23;        // session: OraText*
inline constexpr ub4 OCI_ATTR_STMT_TYPE = 24;       // statement: ub2
inline constexpr ub4 OCI_ATTR_CHARSET_ID = 31;      // environment (read) / bind: ub2
inline constexpr ub4 OCI_ATTR_CHARSET_FORM = 32;    // bind / parameter: ub1
inline constexpr ub4 OCI_ATTR_NUM_DML_ERRORS = 73;  // statement: ub4, after OCI_BATCH_ERRORS
inline constexpr ub4 OCI_ATTR_DML_ROW_OFFSET = 74;  // error handle: ub4, row of a batch error
inline constexpr ub4 OCI_ATTR_SERVER_STATUS = 143;  // server: ub4
inline constexpr ub4 OCI_ATTR_STMTCACHESIZE = 176;  // service context: ub4
inline constexpr ub4 OCI_ATTR_ROWS_FETCHED = 197;   // statement: ub4
inline constexpr ub4 OCI_ATTR_NCHARSET_ID = 262;    // environment (read): ub2
inline constexpr ub4 OCI_ATTR_CHAR_SIZE = 286;      // parameter descriptor: ub2

// OCI_ATTR_SERVER_STATUS values.
inline constexpr ub4 OCI_SERVER_NOT_CONNECTED = 0;
inline constexpr ub4 OCI_SERVER_NORMAL = 1;

// Modes (Guide, "OCIEnvNlsCreate()" mode, "OCISessionBegin()" credt and mode,
// "OCIStmtPrepare2()" language, "OCIStmtExecute()" mode, "OCIStmtFetch2()"
// orientation, "OCIStmtRelease()" mode).
inline constexpr ub4 OCI_DEFAULT = 0x00000000;
inline constexpr ub4 OCI_THREADED = 0x00000001;
inline constexpr ub4 OCI_OBJECT = 0x00000002;
inline constexpr ub4 OCI_CRED_RDBMS = 1;
inline constexpr ub4 OCI_CRED_EXT = 2;
inline constexpr ub4 OCI_SYSDBA = 0x00000002;
inline constexpr ub4 OCI_SYSOPER = 0x00000004;
inline constexpr ub4 OCI_STMT_CACHE = 0x00000040;
inline constexpr ub4 OCI_NTV_SYNTAX = 1;
inline constexpr ub4 OCI_DESCRIBE_ONLY = 0x00000010;
inline constexpr ub4 OCI_COMMIT_ON_SUCCESS = 0x00000020;
inline constexpr ub4 OCI_BATCH_ERRORS = 0x00000080;
inline constexpr ub2 OCI_FETCH_NEXT = 0x0002;
inline constexpr ub4 OCI_STRLS_CACHE_DELETE = 0x0010;

// Statement types, OCI_ATTR_STMT_TYPE (Guide, appendix "Handle and Descriptor
// Attributes", "Statement Handle Attributes").
inline constexpr ub2 OCI_STMT_SELECT = 1;
inline constexpr ub2 OCI_STMT_UPDATE = 2;
inline constexpr ub2 OCI_STMT_DELETE = 3;
inline constexpr ub2 OCI_STMT_INSERT = 4;
inline constexpr ub2 OCI_STMT_CREATE = 5;
inline constexpr ub2 OCI_STMT_DROP = 6;
inline constexpr ub2 OCI_STMT_ALTER = 7;
inline constexpr ub2 OCI_STMT_BEGIN = 8;
inline constexpr ub2 OCI_STMT_DECLARE = 9;
inline constexpr ub2 OCI_STMT_MERGE = 16;

// Null indicators (Guide, "Indicator Variables").
inline constexpr sb2 OCI_IND_NOTNULL = 0;
inline constexpr sb2 OCI_IND_NULL = -1;

// External data type codes (Guide, "Data Types", table "External Data Types
// and Codes").
inline constexpr ub2 SQLT_CHR = 1;         // VARCHAR2
inline constexpr ub2 SQLT_NUM = 2;         // NUMBER
inline constexpr ub2 SQLT_INT = 3;         // signed integer (1, 2, 4 or 8 bytes)
inline constexpr ub2 SQLT_FLT = 4;         // FLOAT
inline constexpr ub2 SQLT_STR = 5;         // null-terminated string
inline constexpr ub2 SQLT_LNG = 8;         // LONG
inline constexpr ub2 SQLT_DAT = 12;        // DATE
inline constexpr ub2 SQLT_BFLOAT = 21;     // native float
inline constexpr ub2 SQLT_BDOUBLE = 22;    // native double
inline constexpr ub2 SQLT_BIN = 23;        // RAW
inline constexpr ub2 SQLT_LBI = 24;        // LONG RAW
inline constexpr ub2 SQLT_LVC = 94;        // LONG VARCHAR: sb4 length, then the bytes
inline constexpr ub2 SQLT_LVB = 95;        // LONG VARRAW: sb4 length, then the bytes
inline constexpr ub2 SQLT_AFC = 96;        // CHAR
inline constexpr ub2 SQLT_IBFLOAT = 100;   // BINARY_FLOAT
inline constexpr ub2 SQLT_IBDOUBLE = 101;  // BINARY_DOUBLE
inline constexpr ub2 SQLT_RDD = 104;       // ROWID descriptor
inline constexpr ub2 SQLT_CLOB = 112;
inline constexpr ub2 SQLT_BLOB = 113;
inline constexpr ub2 SQLT_BFILEE = 114;
inline constexpr ub2 SQLT_TIMESTAMP = 187;
inline constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
inline constexpr ub2 SQLT_INTERVAL_YM = 189;
inline constexpr ub2 SQLT_INTERVAL_DS = 190;
inline constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;

// Character set ids (Globalization Support Guide, "Locale Data", character
// set table; NLS_CHARSET_ID('AL32UTF8') = 873) and forms (Guide, bind
// attribute OCI_ATTR_CHARSET_FORM).
inline constexpr ub2 AL32UTF8_CHARSET_ID = 873;
inline constexpr ub1 SQLCS_IMPLICIT = 1;
inline constexpr ub1 SQLCS_NCHAR = 2;

// LOB piece (Guide, "OCILobRead2()", parameter "piece").
inline constexpr ub1 OCI_ONE_PIECE = 0;

// Temporary LOBs (Guide, "OCILobCreateTemporary()": lobtype OCI_TEMP_BLOB or
// OCI_TEMP_CLOB, duration OCI_DURATION_SESSION; "boolean" is an int).
inline constexpr ub1 OCI_TEMP_BLOB = 1;
inline constexpr ub1 OCI_TEMP_CLOB = 2;
inline constexpr ub2 OCI_DURATION_SESSION = 10;

// OCIErrorGet message buffer (Guide, "OCIErrorGet()": messages are at most
// OCI_ERROR_MAXMSG_SIZE2 = 3072 bytes).
inline constexpr ub4 OCI_ERROR_MAXMSG_SIZE2 = 3072;

// Function pointer types, one per function we call (Guide, chapter "OCI
// Relational Functions" and "LOB Functions"; one page per function, named in
// the comment). The library exports them with C linkage under these names.
extern "C" {
// "OCIEnvNlsCreate()"
using PFN_OCIEnvNlsCreate = sword (*)(OCIEnv** envhpp, ub4 mode, void* ctxp,
                                      void* (*malocfp)(void* ctxp, size_t size),
                                      void* (*ralocfp)(void* ctxp, void* memptr, size_t newsize),
                                      void (*mfreefp)(void* ctxp, void* memptr), size_t xtramemsz,
                                      void** usrmempp, ub2 charset, ub2 ncharset);
// "OCIHandleAlloc()", "OCIHandleFree()"
using PFN_OCIHandleAlloc = sword (*)(const void* parenth, void** hndlpp, ub4 type, size_t xtramem_sz,
                                     void** usrmempp);
using PFN_OCIHandleFree = sword (*)(void* hndlp, ub4 type);
// "OCIDescriptorAlloc()", "OCIDescriptorFree()"
using PFN_OCIDescriptorAlloc = sword (*)(const void* parenth, void** descpp, ub4 type, size_t xtramem_sz,
                                         void** usrmempp);
using PFN_OCIDescriptorFree = sword (*)(void* descp, ub4 type);
// "OCIAttrGet()", "OCIAttrSet()"
using PFN_OCIAttrGet = sword (*)(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep,
                                 ub4 attrtype, OCIError* errhp);
using PFN_OCIAttrSet = sword (*)(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype,
                                 OCIError* errhp);
// "OCIParamGet()"
using PFN_OCIParamGet = sword (*)(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos);
// "OCIErrorGet()"
using PFN_OCIErrorGet = sword (*)(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp,
                                  ub4 bufsiz, ub4 type);
// "OCIServerAttach()", "OCIServerDetach()", "OCIServerVersion()"
using PFN_OCIServerAttach = sword (*)(OCIServer* srvhp, OCIError* errhp, const OraText* dblink,
                                      sb4 dblink_len, ub4 mode);
using PFN_OCIServerDetach = sword (*)(OCIServer* srvhp, OCIError* errhp, ub4 mode);
using PFN_OCIServerVersion = sword (*)(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype);
// "OCISessionBegin()", "OCISessionEnd()"
using PFN_OCISessionBegin = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt,
                                      ub4 mode);
using PFN_OCISessionEnd = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode);
// "OCIStmtPrepare2()", "OCIStmtRelease()"
using PFN_OCIStmtPrepare2 = sword (*)(OCISvcCtx* svchp, OCIStmt** stmthp, OCIError* errhp,
                                      const OraText* stmttext, ub4 stmt_len, const OraText* key, ub4 keylen,
                                      ub4 language, ub4 mode);
using PFN_OCIStmtRelease = sword (*)(OCIStmt* stmthp, OCIError* errhp, const OraText* key, ub4 keylen,
                                     ub4 mode);
// "OCIBindByName()"
using PFN_OCIBindByName = sword (*)(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp,
                                    const OraText* placeholder, sb4 placeh_len, void* valuep, sb4 value_sz,
                                    ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len,
                                    ub4* curelep, ub4 mode);
// "OCIBindArrayOfStruct()" is not needed: parameter arrays are column-wise.
// "OCIStmtExecute()"
using PFN_OCIStmtExecute = sword (*)(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                                     const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode);
// "OCIDefineByPos()"
using PFN_OCIDefineByPos = sword (*)(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position,
                                     void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep,
                                     ub4 mode);
// "OCIStmtFetch2()"
using PFN_OCIStmtFetch2 = sword (*)(OCIStmt* stmthp, OCIError* errhp, ub4 nrows, ub2 orientation,
                                    sb4 fetchOffset, ub4 mode);
// "OCITransCommit()", "OCITransRollback()" (a transaction starts with the first change)
using PFN_OCITransCommit = sword (*)(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
using PFN_OCITransRollback = sword (*)(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
// "OCIPing()"
using PFN_OCIPing = sword (*)(OCISvcCtx* svchp, OCIError* errhp, ub4 mode);
// "OCIBreak()": stops the call running on the handle's server context.
using PFN_OCIBreak = sword (*)(void* hndlp, OCIError* errhp);
// "OCIClientVersion()"
using PFN_OCIClientVersion = void (*)(sword* major_version, sword* minor_version, sword* update_num,
                                      sword* patch_num, sword* port_update_num);
// "OCILobGetLength2()", "OCILobRead2()" (LOB Functions)
using PFN_OCILobGetLength2 = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* lenp);
using PFN_OCILobRead2 = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byte_amtp,
                                  oraub8* char_amtp, oraub8 offset, void* bufp, oraub8 bufl, ub1 piece,
                                  void* ctxp,
                                  sb4 (*cbfp)(void* ctxp, const void* bufp, oraub8 lenp, ub1 piecep,
                                              void** changed_bufpp, oraub8* changed_lenp),
                                  ub2 csid, ub1 csfrm);
// "OCILobCreateTemporary()", "OCILobFreeTemporary()", "OCILobWrite2()"
using PFN_OCILobCreateTemporary = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub2 csid,
                                            ub1 csfrm, ub1 lobtype, int cache, ub2 duration);
using PFN_OCILobFreeTemporary = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp);
using PFN_OCILobWrite2 = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byte_amtp,
                                   oraub8* char_amtp, oraub8 offset, void* bufp, oraub8 buflen, ub1 piece,
                                   void* ctxp,
                                   sb4 (*cbfp)(void* ctxp, void* bufp, oraub8* lenp, ub1* piecep,
                                               void** changed_bufpp, oraub8* changed_lenp),
                                   ub2 csid, ub1 csfrm);
}

// Oracle error numbers the driver reacts to (Database Error Messages).
inline constexpr sb4 ORA_END_OF_FILE_ON_CHANNEL = 3113;  // ORA-03113
inline constexpr sb4 ORA_NOT_CONNECTED = 3114;           // ORA-03114
inline constexpr sb4 ORA_CONNECTION_LOST = 3135;         // ORA-03135
inline constexpr sb4 ORA_VALUE_TOO_LARGE = 12899;        // ORA-12899
inline constexpr sb4 ORA_UNIQUE_VIOLATED = 1;            // ORA-00001

// Errors after which the session is gone (killed, timed out, network or
// instance down): the calls that follow cannot succeed on this session.
// The list of Oracle's own client driver layer ODPI-C (dpiError.c,
// dpiError__setFromOCI, the codes that mark a connection's session dead):
// ORA-00022 invalid session ID, ORA-00028 session killed, ORA-00031 session
// marked for kill, ORA-00045 session terminated with no replay, ORA-00378
// buffer pools cannot be created, ORA-00602 internal programming exception,
// ORA-00603 session terminated by fatal error, ORA-00609 could not attach to
// incoming connection, ORA-01012 not logged on, ORA-01041 hostdef extension
// does not exist, ORA-01043 user side memory corruption, ORA-01089 immediate
// shutdown in progress, ORA-01092 instance terminated, ORA-02396 idle time
// exceeded, ORA-03113 end-of-file on the channel, ORA-03114 not connected,
// ORA-03122 attempt to close the session while it is in use, ORA-03135
// connection lost contact, ORA-12153 TNS not connected, ORA-12537 TNS
// connection closed, ORA-12547 TNS lost contact, ORA-12570 TNS packet reader
// failure, ORA-12583 TNS no reader, ORA-27146 post/wait initialization
// failed, ORA-28511 lost RPC connection, ORA-56600 an illegal OCI function
// call was issued.
inline constexpr sb4 kDeadSessionCodes[] = {22,   28,   31,   45,    378,   602,   603,   609,   1012,
                                            1041, 1043, 1089, 1092,  2396,  3113,  3114,  3122,  3135,
                                            12153, 12537, 12547, 12570, 12583, 27146, 28511, 56600};

}  // namespace qm::oci
