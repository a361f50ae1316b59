// The benchmark table shared by the conversion benchmarks: a FoxPro 2 table
// of 10 columns (one a memo) written once per row count into the temporary
// folder, the TableToTable session that loads it into the Oracle test
// server, and the test server itself, started from the source tree.
#pragma once

#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UDBFDBLogonOption.h"
#include "db/UOracleDBLogonOption.h"
#include "dbf/UDBFTableFactory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef BM_SOURCE_ROOT
#define BM_SOURCE_ROOT "."
#endif

namespace convertbench {

namespace fs = std::filesystem;

inline fs::path SourceRoot() { return BM_SOURCE_ROOT; }

inline std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct TFieldSpec {
    const char* Name;
    char Type;
    int Len, Dec;
};

inline const TFieldSpec kFields[] = {
    {"NAME", 'C', 30, 0}, {"CITY", 'C', 20, 0}, {"CODE", 'C', 10, 0}, {"ID", 'N', 10, 0}, {"AMOUNT", 'N', 14, 2},
    {"QTY", 'N', 6, 0},   {"RATE", 'N', 8, 4},  {"BORN", 'D', 8, 0},  {"OK", 'L', 1, 0},  {"NOTES", 'M', 10, 0}};
inline constexpr int kFieldCount = 10;
inline const char* const kCities[] = {"Zürich", "Köln", "Genève", "Málaga", "Göteborg", "Reykjavík", "Århus", "Liège"};

// An empty FoxPro 2 table (cp1252) with a memo file of 64-byte blocks; the
// engine appends the rows.
inline void WriteEmptyTable(const fs::path& dir) {
    int recLen = 1;
    for (const TFieldSpec& f : kFields) recLen += f.Len;
    const int headerLen = 32 + 32 * kFieldCount + 1;
    unsigned char h[32] = {0xF5, 124, 6, 30};
    h[8] = headerLen & 0xFF;
    h[9] = headerLen >> 8;
    h[10] = recLen & 0xFF;
    h[11] = recLen >> 8;
    h[29] = 0x03;
    std::ofstream out(dir / "big.dbf", std::ios::binary);
    out.write(reinterpret_cast<char*>(h), 32);
    int offset = 1;
    for (const TFieldSpec& f : kFields) {
        unsigned char d[32] = {};
        std::strncpy(reinterpret_cast<char*>(d), f.Name, 10);
        d[11] = f.Type;
        std::memcpy(d + 12, &offset, 4);
        d[16] = f.Len;
        d[17] = f.Dec;
        out.write(reinterpret_cast<char*>(d), 32);
        offset += f.Len;
    }
    out.put('\r');
    out.put('\x1A');
    std::string memo(512, '\0');
    memo[3] = 512 / 64;
    memo[7] = 64;
    std::ofstream(dir / "big.fpt", std::ios::binary).write(memo.data(), std::streamsize(memo.size()));
}

// The folder holding big.dbf with `rows` records (kept between runs).
inline std::string TableFolder(int rows) {
    const fs::path dir = fs::temp_directory_path() / ("bm-bench-cli-" + std::to_string(rows));
    if (fs::exists(dir / "complete")) return dir.string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteEmptyTable(dir);
    {
        auto t = OpenDBFTable(dir.string(), "big.dbf", dfAuto, dpDefault, cmExclusive);
        t->Open();
        std::vector<TVirtualValue> v(kFieldCount);
        char buf[64];
        for (int i = 0; i < rows; ++i) {
            v[0] = TVirtualValue::String("Customer " + std::to_string(i));
            v[1] = TVirtualValue::String(kCities[i % 8]);
            v[2] = TVirtualValue::String("C" + std::to_string(i % 100000));
            v[3] = TVirtualValue::Integer(i);
            std::snprintf(buf, sizeof buf, "%.2f", i * 1.25 - 5000);
            v[4] = TVirtualValue::String(buf);
            v[5] = TVirtualValue::Integer(i % 1000 - 100);
            std::snprintf(buf, sizeof buf, "%.4f", (i % 10000) / 3000.0);
            v[6] = TVirtualValue::String(buf);
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", 1950 + i % 70, i % 12 + 1, i % 28 + 1);
            v[7] = TVirtualValue::String(buf);
            v[8] = TVirtualValue::Integer(i % 2);
            // A short memo on every fourth row, a long one on every thousandth.
            if (i % 1000 == 0) v[9] = TVirtualValue::String(std::string(600, char('a' + i % 26)));
            else if (i % 4 == 0) v[9] = TVirtualValue::String("Memo of row " + std::to_string(i) + ", crème brûlée");
            else v[9] = TVirtualValue::Null();
            t->InsertRecord(v);
        }
    }
    std::ofstream(dir / "complete") << rows << "\n";
    return dir.string();
}

// The TableToTable session into BENCH_CONVERT, with its logon sections
// written by the logon options themselves.
inline std::string WriteSession(const fs::path& work, const std::string& folder, int port) {
    const fs::path file = work / "bench.uld";
    std::ofstream(file, std::ios::binary)
        << "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Table\r\nSourceStoreType=\r\n"
           "Columns=\r\nMapColumns=0\r\nSourceSchema=\r\nShowViews=0\r\nSourceTable=big\r\nSelectedFields=\r\n"
           "DestSchema=SCOTT\r\nDestTable=BENCH_CONVERT\r\nLoadType=0\r\nSaveToSqlFile=\r\nSqlToSqlEncoding=\r\n"
           "DestFields=NAME;VARCHAR2;;|CITY;VARCHAR2;;|CODE;VARCHAR2;;|ID;NUMBER;;|AMOUNT;NUMBER;;|QTY;NUMBER;;|"
           "RATE;NUMBER;;|BORN;DATE;Auto Detect;|OK;NUMBER;;|NOTES;CLOB;;\r\n"
           "LoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\nErrorsToAllow=0\r\nLogFile=\r\n\r\n";
    TDBFDBLogonOption source;
    source.Database = folder;
    source.DBFFormat = "dfAuto";
    source.SaveToIniFile(file.string(), "SourceDB");
    TOracleDBLogonOption dest;
    dest.Username = "scott";
    dest.Password = "tiger";
    dest.SavePassword = true;
    dest.Protocol = TOracleDBLogonOption::TCPConnect;
    dest.Server = "127.0.0.1";
    dest.Port = std::to_string(port);
    dest.Database = "ORCL";
    dest.SaveToIniFile(file.string(), "TargetDB");
    return file.string();
}

// The Oracle test server, started by scripts/oracle-test-server.sh in the
// background (not a child of this process, so not in its usage figures).
class TServer {
public:
    explicit TServer(fs::path dir) : FDir(std::move(dir)) {}
    bool Start() {
        const std::string cmd = "'" + (SourceRoot() / "scripts/oracle-test-server.sh").string() + "' start '" +
                                FDir.string() + "' > /dev/null";
        if (std::system(cmd.c_str()) != 0) return false;
        FPort = std::atoi(ReadAll(FDir / "port").c_str());
        return FPort > 0;
    }
    ~TServer() {
        const std::string cmd =
            "'" + (SourceRoot() / "scripts/oracle-test-server.sh").string() + "' stop '" + FDir.string() + "'";
        std::system(cmd.c_str());
    }
    int Port() const { return FPort; }

private:
    fs::path FDir;
    int FPort = 0;
};

inline void Exec(TUniConnection& c, const std::string& sql) {
    TUniQuery q(&c);
    q.SetSQL(sql);
    q.Execute();
}

}  // namespace convertbench
