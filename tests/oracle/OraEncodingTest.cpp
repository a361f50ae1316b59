// Value encodings checked against node-oracledb's own encoder (golden file
// made by make_encoding_golden.js), both directions, plus the O5LOGON key
// schedule checked against an independent python3-cryptography computation,
// and number texts the encoder must reject.
#include "oracle/UOraAuth.h"
#include "oracle/UOraEncoding.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

using namespace ora;

namespace {

// One parsed golden-file record: the value kind, the input text to encode, the expected upper-case
// hex encoding, and the text that decoding those bytes must give back.
struct TGolden {
    std::string Kind, Text, Hex, Decoded;
};

// Reads the whole golden file and splits each line at every '|'. Lines that do not give exactly
// four fields are dropped without notice, so blank lines go and so does any line whose text itself
// contains a '|'.
std::vector<TGolden> Golden() {
    std::istringstream in(bmtest::ReadFile(bmtest::SourceDir() + "/tests/oracle/data/encodings_golden.txt"));
    std::vector<TGolden> out;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> parts;
        size_t start = 0;
        // start moves just past each separator, so "A|B|C|D" yields "A", "B" and "C" here, and the
        // piece after the last '|' ("D") is pushed after the loop.
        for (size_t p; (p = line.find('|', start)) != std::string::npos; start = p + 1)
            parts.push_back(line.substr(start, p - start));
        parts.push_back(line.substr(start));
        if (parts.size() == 4) out.push_back({parts[0], parts[1], parts[2], parts[3]});
    }
    return out;
}

// node writes ".5" where we write "0.5".
std::string Canonical(std::string s) {
    // rfind(x, 0) == 0 is a prefix test, so ".5" becomes "0.5" and "-.5" becomes "-0.5". The two
    // cases cannot both apply, since a text starting with "-." never starts with ".".
    if (s.rfind(".", 0) == 0) s = "0" + s;
    if (s.rfind("-.", 0) == 0) s = "-0" + s.substr(1);
    return s;
}

// Runs the reference script through popen with the kind and password as arguments and collects
// each "key=value" output line into a map. The line is split at the first '=', so a value may
// contain '='. An empty map, whether popen failed or the script printed nothing, makes the caller
// skip the test.
std::map<std::string, std::string> RunReference(const std::string& kind, const std::string& password) {
    const std::string cmd =
        "/usr/bin/python3 " + bmtest::SourceDir() + "/tests/oracle/auth_reference.py " + kind + " " + password;
    std::map<std::string, std::string> out;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    while (fgets(buf, sizeof buf, f)) {
        std::string l = buf;
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        const size_t eq = l.find('=');
        if (eq != std::string::npos) out[l.substr(0, eq)] = l.substr(eq + 1);
    }
    pclose(f);
    return out;
}

}  // namespace

// Each record is checked in both directions: the text must encode to the golden hex, and the
// golden bytes must decode to the golden text. Records of any other kind are skipped and not
// counted.
TEST(OraEncoding, GoldenFileFromTheReferenceDriver) {
    const auto golden = Golden();
    // Guards against a missing or truncated golden file, which would otherwise let the test pass
    // with nothing checked.
    ASSERT_GT(golden.size(), 2000u);
    std::map<std::string, int> checked;
    for (const TGolden& g : golden) {
        const std::string bytes = FromHex(g.Hex);
        if (g.Kind == "NUMBER") {
            ASSERT_EQ(HexUpper(EncodeNumber(g.Text)), g.Hex) << g.Text;
            ASSERT_EQ(DecodeNumber(bytes), Canonical(g.Decoded)) << g.Hex;
        } else if (g.Kind == "DATE") {
            ASSERT_EQ(HexUpper(EncodeDate(g.Text)), g.Hex) << g.Text;
            ASSERT_EQ(DecodeDateTime(bytes), g.Decoded) << g.Hex;
        } else if (g.Kind == "TIMESTAMP") {
            // the driver drops a zero fraction; so do we when asked
            ASSERT_EQ(HexUpper(EncodeTimestamp(g.Text, false)), g.Hex) << g.Text;
            ASSERT_EQ(DecodeDateTime(bytes), g.Decoded) << g.Hex;
        } else if (g.Kind == "BINARY_DOUBLE") {
            // The decoded double is compared by value, not by text, because one double can be
            // written in more than one textual form.
            const double v = std::strtod(g.Text.c_str(), nullptr);
            ASSERT_EQ(HexUpper(EncodeBinaryDouble(v)), g.Hex) << g.Text;
            ASSERT_EQ(DecodeBinaryDouble(bytes), std::strtod(g.Decoded.c_str(), nullptr)) << g.Hex;
            // DoubleText must round-trip exactly: parsing its output has to give back the
            // identical double.
            ASSERT_EQ(std::strtod(DoubleText(v).c_str(), nullptr), v);
        } else {
            continue;
        }
        ++checked[g.Kind];
    }
    // Per-kind minimums catch a golden file that has lost a whole section while its total still
    // exceeds 2000.
    EXPECT_GT(checked["NUMBER"], 1500);
    EXPECT_GT(checked["DATE"], 200);
    EXPECT_GT(checked["TIMESTAMP"], 190);
    EXPECT_GT(checked["BINARY_DOUBLE"], 200);
}

// Accepted inputs include surrounding spaces, a '+' sign, trailing zeros, negative zero and
// exponents, and "-0" and "0.000" must encode identically. Malformed texts, an exponent that is
// too large and a 43-digit integer must throw runtime_error.
TEST(OraEncoding, NumberTextsAndLimits) {
    const std::pair<const char*, const char*> cases[] = {
        {"  42 ", "C12B"}, {"+1", "C102"},  {"1.50", "C10233"},    {"-0", "80"},
        {"0.000", "80"},   {"1E2", "C202"}, {"12.5e-1", "C1021A"}, {"-1.5", "3E643366"},
    };
    for (const auto& [text, hex] : cases) EXPECT_EQ(HexUpper(EncodeNumber(text)), hex) << text;
    for (const char* bad : {"", "abc", "1.2.3", "1e", "--1", "1,5", "0x10", "NaN"})
        EXPECT_THROW(EncodeNumber(bad), std::runtime_error) << bad;
    EXPECT_THROW(EncodeNumber("1e126"), std::runtime_error);
    EXPECT_THROW(EncodeNumber("1234567890123456789012345678901234567890123"), std::runtime_error);
    EXPECT_EQ(DecodeNumber(FromHex("C202")), "100");
    EXPECT_EQ(DecodeNumber(FromHex("3D644E3866")), "-123.45");
}

// 2023-02-29 is refused because 2023 is not a leap year, while 2024-02-29 encodes. The hour 24,
// the compact form without separators and trailing characters are refused. The 'T' separator is
// accepted.
TEST(OraEncoding, DateTextsRejected) {
    for (const char* bad : {"2023-02-29", "2024-13-01", "2024-01-01 24:00:00", "20240101", "2024-01-01x"})
        EXPECT_THROW(EncodeDate(bad), std::runtime_error) << bad;
    EXPECT_EQ(HexUpper(EncodeDate("2024-02-29T13:45:59")), "787C021D0E2E3C");
    // These bytes are longer than the seven-byte DATE encoding, but their fraction bytes are zero,
    // so the decoded text carries no fraction.
    EXPECT_EQ(DecodeDateTime(FromHex("787C021D0E2E3C0000000000")), "2024-02-29 13:45:59");
    // TIMESTAMP WITH TIME ZONE: stored as UTC, shown in its zone.
    EXPECT_EQ(DecodeDateTime(FromHex("787C021D0E2E3C00000000"
                                     "1A"
                                     "5A")),
              "2024-02-29 20:15:59 +06:30");
}

// Mixes ASCII with multibyte UTF-8 characters, one of them outside the Basic Multilingual Plane,
// which UTF-16 has to write as a surrogate pair.
TEST(OraEncoding, Utf16RoundTrip) {
    const std::string s = "\xE2\x82\xAC uro \xF0\x9F\x98\x80";
    EXPECT_EQ(HexUpper(Utf8ToUtf16BE(s)), "20AC002000750072006F0020D83DDE00");
    EXPECT_EQ(Utf16BEToUtf8(Utf8ToUtf16BE(s)), s);
}

class OraAuthSchedule : public ::testing::TestWithParam<std::string> {};

// The session map stands in for the keys a server would send. Every random input is fixed from the
// reference output, so all derived keys are deterministic and can be compared exactly.
TEST_P(OraAuthSchedule, MatchesIndependentComputation) {
    const std::string kind = GetParam();
    const std::string password = "S3cret-pw";
    auto ref = RunReference(kind, password);
    if (ref.empty()) GTEST_SKIP() << "python3-cryptography reference not available";
    std::map<std::string, std::string> session = {{"AUTH_VFR_DATA", ref["vfr"]},
                                                  {"AUTH_SESSKEY", ref["server_sesskey"]},
                                                  {"AUTH_PBKDF2_CSK_SALT", ref["csk_salt"]},
                                                  {"AUTH_PBKDF2_VGEN_COUNT", ref["vgen"]},
                                                  {"AUTH_PBKDF2_SDER_COUNT", ref["sder"]}};
    // Supplies the values the client would otherwise draw at random, taken from the reference run.
    TAuthRandom rnd{FromHex(ref["part_b"]), FromHex(ref["pw_salt"]), FromHex(ref["speedy_salt"])};
    const TAuthAnswer a = ComputeAuthAnswer(session, kind == "12c" ? Verifier12c : Verifier11g1, password, rnd);
    EXPECT_EQ(a.SessionKeyHex, ref["client_sesskey"]);
    EXPECT_EQ(a.PasswordHex, ref["password"]);
    EXPECT_EQ(HexUpper(a.ComboKey), ref["combo"]);
    if (kind == "12c") {
        EXPECT_EQ(a.SpeedyKeyHex, ref["speedy"]);
    }
    // The real server response must be accepted, and another hex value of plausible form must be
    // rejected.
    EXPECT_TRUE(CheckServerResponse(a.ComboKey, ref["svr_response"]));
    EXPECT_FALSE(CheckServerResponse(a.ComboKey, ref["password"]));
}

// Runs the schedule test once per verifier kind; any kind other than "12c" takes Verifier11g1.
INSTANTIATE_TEST_SUITE_P(Verifiers, OraAuthSchedule, ::testing::Values("12c", "11g"));

// An unknown verifier type must throw with this exact message. FAIL is reached only if no
// exception was thrown.
TEST(OraAuth, UnknownVerifierIsRefused) {
    std::map<std::string, std::string> session = {{"AUTH_VFR_DATA", "00"}, {"AUTH_SESSKEY", "00"}};
    try {
        ComputeAuthAnswer(session, 0x939, "x");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Unsupported password verifier type 0x939");
    }
}
