// Number editing of the file layer: the output forms I, F, E, D, ES, G, L, A
// and the list-directed forms, and the conversion of input fields and list
// values into numbers.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "utilities/fortran_format.hpp"

namespace pelorin::fio::fmt {
namespace {

void stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w), '*'); }

// Right-justifies text of length n in a field of w, or asterisks.
void place(std::string& out, const char* text, int n, int w) {
    if (n > w) {
        stars(out, w);
        return;
    }
    out.append(static_cast<std::size_t>(w - n), ' ');
    out.append(text, static_cast<std::size_t>(n));
}

// Infinity and NaN in a field of w.
void edit_special(std::string& out, double v, int w, bool plus) {
    if (std::isnan(v)) {
        if (w < 3) return stars(out, w);
        return place(out, "NaN", 3, w);
    }
    bool neg = std::signbit(v);
    char sign = neg ? '-' : (plus ? '+' : 0);
    const char* word = (w >= 8 + (sign ? 1 : 0)) ? "Infinity" : "Inf";
    char buf[16];
    int n = 0;
    if (sign) buf[n++] = sign;
    std::size_t wl = std::strlen(word);
    std::memcpy(buf + n, word, wl);
    n += static_cast<int>(wl);
    place(out, buf, n, w);
}

// The decimal digits of |v| rounded to nsig significant digits (nsig >= 1):
// digits[0..nsig) and the exponent x with |v| ~ d.ddd x 10^x. v is not zero.
struct Digits {
    char d[800];
    int n = 0;
    int x = 0;
};

bool significant(double a, int nsig, Digits& r) {
    if (nsig > 760) return false;
    char buf[800];
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, nsig - 1);
    if (res.ec != std::errc()) return false;
    const char* p = buf;
    const char* end = res.ptr;
    r.n = 0;
    while (p < end && *p != 'e') {
        if (*p != '.') r.d[r.n++] = *p;
        ++p;
    }
    ++p;  // 'e'
    int x = 0;
    std::from_chars(*p == '+' ? p + 1 : p, end, x);
    r.x = x;
    return true;
}

// Sign character of a number field: '-' for a negative value (negative zero
// included), '+' under SP, else none.
char sign_of(double v, bool plus) { return std::signbit(v) ? '-' : (plus ? '+' : 0); }

// Assembles sign, integer digits (may be empty: written as an optional 0),
// fraction digits and suffix into a field of w.
void assemble(std::string& out, char sign, const char* ip, int ni, const char* fp, int nf,
              const char* suffix, int ns, int w) {
    bool zero_lead = ni == 0;
    int n = (sign ? 1 : 0) + (zero_lead ? 1 : ni) + 1 + nf + ns;
    if (n > w && zero_lead) {
        zero_lead = false;
        --n;
        if (n > w) return stars(out, w);
        ni = 0;
        out.append(static_cast<std::size_t>(w - n), ' ');
        if (sign) out += sign;
    } else {
        if (n > w) return stars(out, w);
        out.append(static_cast<std::size_t>(w - n), ' ');
        if (sign) out += sign;
        if (zero_lead) out += '0';
        else out.append(ip, static_cast<std::size_t>(ni));
    }
    out += '.';
    out.append(fp, static_cast<std::size_t>(nf));
    out.append(suffix, static_cast<std::size_t>(ns));
}

// Exponent part of E, D and ES editing. False when it does not fit.
bool exponent_text(int ex, int e, char letter, char* buf, int& n) {
    int a = ex < 0 ? -ex : ex;
    char s = ex < 0 ? '-' : '+';
    n = 0;
    if (e > 0) {
        if (e > 9) return false;
        int limit = 1;
        for (int i = 0; i < e; ++i) limit *= 10;
        if (a >= limit) return false;
        buf[n++] = letter;
        buf[n++] = s;
        for (int i = e - 1, pw = limit / 10; i >= 0; --i, pw /= 10)
            buf[n++] = static_cast<char>('0' + (a / pw) % 10);
        return true;
    }
    if (a <= 99) {
        buf[n++] = letter;
        buf[n++] = s;
        buf[n++] = static_cast<char>('0' + a / 10);
        buf[n++] = static_cast<char>('0' + a % 10);
        return true;
    }
    if (a <= 999) {
        buf[n++] = s;
        buf[n++] = static_cast<char>('0' + a / 100);
        buf[n++] = static_cast<char>('0' + (a / 10) % 10);
        buf[n++] = static_cast<char>('0' + a % 10);
        return true;
    }
    return false;
}

// F-branch of G editing from digits already rounded to d significant digits:
// the value is 0.D1...Dd x 10^p with 0 <= p <= d.
void general_fixed(std::string& out, char sign, const char* digits, int d, int p, int w) {
    assemble(out, sign, digits, p, digits + p, d - p, nullptr, 0, w);
}

}  // namespace

void edit_int(std::string& out, std::int64_t v, int w, int m, bool plus) {
    char buf[32];
    std::uint64_t a = v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, a);
    int nd = static_cast<int>(r.ptr - digits);
    int n = 0;
    if (v < 0) buf[n++] = '-';
    else if (plus) buf[n++] = '+';
    if (m == 0 && v == 0) {
        // Iw.0 of zero is an all-blank field.
        if (w > 0) out.append(static_cast<std::size_t>(w), ' ');
        return;
    }
    int need = m > nd ? m : nd;
    if (need + n > 31) return stars(out, w > 0 ? w : 1);
    for (int i = nd; i < need; ++i) buf[n++] = '0';
    std::memcpy(buf + n, digits, static_cast<std::size_t>(nd));
    n += nd;
    if (w == 0) {
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    place(out, buf, n, w);
}

void edit_fixed(std::string& out, double v, int w, int d, int scale, bool plus) {
    if (!std::isfinite(v)) return edit_special(out, v, w > 0 ? w : 9, plus);
    char sign = sign_of(v, plus);
    double a = std::fabs(v);
    int p = d + scale;  // decimals before the scale factor shifts the point
    if (p < 0) {
        a *= std::pow(10.0, scale);
        p = d;
    }
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, p);
    if (res.ec != std::errc()) return stars(out, w > 0 ? w : 1);
    // All the digits without the point; d of them are decimals after the shift.
    char dig[400];
    int n = 0;
    for (const char* q = buf; q < res.ptr; ++q)
        if (*q != '.') dig[n++] = *q;
    int ni = n - d;
    char pad[400];
    const char* ip = dig;
    const char* fp = dig + ni;
    if (ni < 0) {
        // Fewer digits than decimals: leading zeros of the fraction.
        int z = -ni;
        std::memset(pad, '0', static_cast<std::size_t>(z));
        std::memcpy(pad + z, dig, static_cast<std::size_t>(n));
        fp = pad;
        ni = 0;
    }
    int skip = 0;
    while (skip < ni && ip[skip] == '0') ++skip;
    ip += skip;
    ni -= skip;
    if (w == 0) {
        std::string tmp;
        assemble(tmp, sign, ip, ni, fp, d, nullptr, 0, 400);
        std::size_t b = tmp.find_first_not_of(' ');
        out.append(tmp, b, std::string::npos);
        return;
    }
    assemble(out, sign, ip, ni, fp, d, nullptr, 0, w);
}

namespace {
// E and D editing from digits already rounded to the count the scale factor
// asks for (nsig); zero: the value is zero.
void exp_from_digits(std::string& out, char sign, const Digits& g, bool zero, int nsig, int w, int e,
                     int scale, char letter) {
    int ex = zero ? 0 : g.x + 1 - scale;
    char expo[16];
    int ne = 0;
    if (!exponent_text(ex, e, letter, expo, ne)) return stars(out, w);
    if (scale > 0) {
        assemble(out, sign, g.d, scale, g.d + scale, nsig - scale, expo, ne, w);
    } else {
        char frac[800];
        int z = -scale;
        std::memset(frac, '0', static_cast<std::size_t>(z));
        std::memcpy(frac + z, g.d, static_cast<std::size_t>(nsig));
        assemble(out, sign, nullptr, 0, frac, z + nsig, expo, ne, w);
    }
}

// Digits of src rounded to n < src.n digits. Exact only when the digit after
// the n-th is not a 5 (then the first rounding cannot have crossed a half).
void round_digits(const Digits& src, int n, Digits& dst) {
    std::memcpy(dst.d, src.d, static_cast<std::size_t>(n));
    dst.n = n;
    dst.x = src.x;
    if (src.d[n] < '5') return;
    int i = n - 1;
    while (i >= 0 && dst.d[i] == '9') dst.d[i--] = '0';
    if (i >= 0) {
        ++dst.d[i];
    } else {
        dst.d[0] = '1';
        ++dst.x;
    }
}
}  // namespace

void edit_exp(std::string& out, double v, int w, int d, int e, int scale, char letter, bool plus) {
    if (!std::isfinite(v)) return edit_special(out, v, w, plus);
    if (scale <= -d || scale >= d + 2 || d > 760) return stars(out, w);
    int nsig = scale > 0 ? d + 1 : d + scale;
    Digits g;
    bool zero = v == 0.0;
    if (zero) {
        std::memset(g.d, '0', static_cast<std::size_t>(nsig));
        g.n = nsig;
    } else if (!significant(std::fabs(v), nsig, g)) {
        return stars(out, w);
    }
    exp_from_digits(out, sign_of(v, plus), g, zero, nsig, w, e, scale, letter);
}

void edit_sci(std::string& out, double v, int w, int d, int e, bool plus) {
    if (!std::isfinite(v)) return edit_special(out, v, w, plus);
    if (d > 760) return stars(out, w);
    char sign = sign_of(v, plus);
    Digits g;
    int ex = 0;
    if (v == 0.0) {
        std::memset(g.d, '0', static_cast<std::size_t>(d + 1));
    } else {
        if (!significant(std::fabs(v), d + 1, g)) return stars(out, w);
        ex = g.x;
    }
    char expo[16];
    int ne = 0;
    if (!exponent_text(ex, e, 'E', expo, ne)) return stars(out, w);
    assemble(out, sign, g.d, 1, g.d + 1, d, expo, ne, w);
}

void edit_general(std::string& out, double v, int w, int d, int e, int scale, bool plus) {
    if (!std::isfinite(v)) return edit_special(out, v, w, plus);
    int blanks = e > 0 ? e + 2 : 4;
    if (d == 0 || w - blanks <= 0 || d > 760) return edit_exp(out, v, w, d, e, scale, 'E', plus);
    char sign = sign_of(v, plus);
    if (v == 0.0) {
        char zeros[800];
        std::memset(zeros, '0', static_cast<std::size_t>(d));
        assemble(out, sign, nullptr, 0, zeros, d - 1, nullptr, 0, w - blanks);
        out.append(static_cast<std::size_t>(blanks), ' ');
        return;
    }
    // The branch is chosen on the value rounded to d digits; the exponent
    // branch under 1P shows d + 1 digits. One conversion serves both when
    // the extra digit is not a 5.
    double a = std::fabs(v);
    Digits g;      // d digits
    Digits ge;     // the exponent branch's digits, when they differ
    bool have_ge = false;
    int nsig_e = scale > 0 ? d + 1 : d + scale;
    if (scale == 1) {
        if (!significant(a, d + 1, ge)) return stars(out, w);
        have_ge = true;
        if (ge.d[d] != '5') round_digits(ge, d, g);
        else if (!significant(a, d, g)) return stars(out, w);
    } else if (!significant(a, d, g)) {
        return stars(out, w);
    }
    int p = g.x + 1;  // the value rounded to d digits is 0.D1...Dd x 10^p
    if (p < 0 || p > d) {
        if (scale <= -d || scale >= d + 2) return stars(out, w);
        if (nsig_e == d) return exp_from_digits(out, sign, g, false, d, w, e, scale, 'E');
        if (!have_ge && !significant(a, nsig_e, ge)) return stars(out, w);
        return exp_from_digits(out, sign, ge, false, nsig_e, w, e, scale, 'E');
    }
    std::size_t before = out.size();
    general_fixed(out, sign, g.d, d, p, w - blanks);
    if (out[before] == '*') {
        out.append(static_cast<std::size_t>(blanks), '*');
        return;
    }
    out.append(static_cast<std::size_t>(blanks), ' ');
}

void edit_logical(std::string& out, bool v, int w) {
    out.append(static_cast<std::size_t>(w - 1), ' ');
    out += v ? 'T' : 'F';
}

void edit_text(std::string& out, std::string_view s, int w) {
    if (w < 0) {
        out.append(s);
        return;
    }
    std::size_t uw = static_cast<std::size_t>(w);
    if (s.size() >= uw) {
        out.append(s.substr(0, uw));
    } else {
        out.append(uw - s.size(), ' ');
        out.append(s);
    }
}

// List-directed output: integers as I12; 4-byte reals with 9 significant
// digits and 8-byte reals with 17, in a general form: fixed point in 13 (21)
// columns followed by 4 (5) blanks when the rounded magnitude is at least 0.1
// and below 10^9 (10^17), else one digit before the point and an exponent
// (1.00000000E+10; 8-byte: 1.0000000000000000E+010) right-aligned in 17 (26).
void list_int(std::string& out, std::int64_t v) { edit_int(out, v, 12, -1, false); }

namespace {
void list_real(std::string& out, double v, int d, int w, int e) {
    if (!std::isfinite(v)) return edit_special(out, v, w, false);
    int blanks = e + 2;
    char sign = sign_of(v, false);
    if (v == 0.0) {
        char zeros[24];
        std::memset(zeros, '0', sizeof zeros);
        assemble(out, sign, nullptr, 0, zeros, d - 1, nullptr, 0, w - blanks);
        out.append(static_cast<std::size_t>(blanks), ' ');
        return;
    }
    Digits g;
    significant(std::fabs(v), d, g);
    int p = g.x + 1;
    if (p < 0 || p > d) return edit_sci(out, v, w, d - 1, e, false);
    general_fixed(out, sign, g.d, d, p, w - blanks);
    out.append(static_cast<std::size_t>(blanks), ' ');
}
}  // namespace

void list_real4(std::string& out, float v) { list_real(out, v, 9, 17, 2); }
void list_real8(std::string& out, double v) { list_real(out, v, 17, 26, 3); }

// ---------------------------------------------------------------- input

namespace {

// Converts a decimal text; out of range gives infinity (huge) or zero, as
// the value is.
template <class T>
bool decimal_to(const char* b, const char* e, bool huge, T& out) {
    auto q = std::from_chars(b, e, out);
    if (q.ec == std::errc::result_out_of_range) {
        out = huge ? std::numeric_limits<T>::infinity() : T(0);
        return true;
    }
    return q.ec == std::errc() && q.ptr == e;
}

// Parses the body of a number: sign, digits with an optional point, an
// optional exponent (E, D or Q, with or without sign; or a sign alone).
// Builds a decimal text for from_chars. implied: decimals of a mantissa
// without a point; scale: applied when there is no exponent.
bool convert(std::string_view s, int implied, int scale, bool is_float, double& od, float& of) {
    std::size_t i = 0, n = s.size();
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    // Infinity and NaN.
    if (i < n && (s[i] == 'I' || s[i] == 'i' || s[i] == 'N' || s[i] == 'n')) {
        std::string w;
        for (std::size_t j = i; j < n; ++j) w += static_cast<char>(std::toupper(static_cast<unsigned char>(s[j])));
        double r;
        if (w == "INF" || w == "INFINITY") r = HUGE_VAL;
        else if (w == "NAN" || w.rfind("NAN(", 0) == 0) r = std::nan("");
        else return false;
        if (neg) r = -r;
        od = r;
        of = static_cast<float>(r);
        return true;
    }
    char buf[512];
    std::size_t b = 0;
    int digits = 0;
    int frac_digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            if (b < 400) {
                buf[b++] = c;
                if (point) ++frac_digits;
            } else if (!point) {
                return false;  // absurdly long integer part
            }
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    long exp = 0;
    bool has_exp = false;
    if (i < n) {
        char c = s[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
            ++i;
        } else if (c != '+' && c != '-') {
            return false;
        }
        bool eneg = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            eneg = s[i] == '-';
            ++i;
        }
        if (i >= n) return false;
        for (; i < n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            if (exp < 100000) exp = exp * 10 + (s[i] - '0');
        }
        if (eneg) exp = -exp;
        has_exp = true;
    }
    long total = exp - (point ? frac_digits : implied);
    if (!has_exp) total -= scale;
    // Decimal magnitude of the value, for telling overflow from underflow.
    std::size_t lead = 0;
    while (lead < b && buf[lead] == '0') ++lead;
    bool huge = static_cast<long>(b - lead) + total > 0;
    if (b == 0) buf[b++] = '0';
    buf[b++] = 'e';
    auto r = std::to_chars(buf + b, buf + sizeof buf, total);
    if (is_float) {
        float f = 0;
        if (!decimal_to(buf, r.ptr, huge, f)) return false;
        of = neg ? -f : f;
        od = of;
    } else {
        double d = 0;
        if (!decimal_to(buf, r.ptr, huge, d)) return false;
        od = neg ? -d : d;
        of = static_cast<float>(od);
    }
    return true;
}

// The field with its blanks removed (or, under BZ, embedded and trailing
// blanks taken as zeros).
std::size_t squeeze(std::string_view field, bool blank_zero, char* buf, std::size_t cap) {
    std::size_t n = 0;
    std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return 0;
    for (std::size_t i = first; i < field.size() && n < cap; ++i) {
        char c = field[i];
        if (c == ' ' || c == '\t') {
            if (blank_zero) buf[n++] = '0';
            continue;
        }
        buf[n++] = c;
    }
    return n;
}

}  // namespace

bool read_real_field(std::string_view field, int d, int scale, bool blank_zero, bool is_float,
                     double& od, float& of) {
    char buf[512];
    std::size_t n = squeeze(field, blank_zero, buf, sizeof buf);
    if (n == 0) {
        od = 0.0;
        of = 0.0f;
        return true;
    }
    return convert(std::string_view(buf, n), d, scale, is_float, od, of);
}

bool read_int_field(std::string_view field, bool blank_zero, std::int32_t& out) {
    char buf[512];
    std::size_t n = squeeze(field, blank_zero, buf, sizeof buf);
    if (n == 0) {
        out = 0;
        return true;
    }
    return read_int_token(std::string_view(buf, n), out);
}

namespace {
template <class T>
bool plain_to(const char* b, const char* e, T& out) {
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}
}  // namespace

bool read_real_token(std::string_view token, bool is_float, double& od, float& of) {
    // The plain forms go straight through from_chars; D exponents, a bare
    // exponent sign and a leading plus take the general path.
    if (!token.empty() && token.front() != '+') {
        const char* b = token.data();
        const char* e = b + token.size();
        if (is_float) {
            float f;
            if (plain_to(b, e, f)) {
                of = f;
                od = f;
                return true;
            }
        } else {
            double d;
            if (plain_to(b, e, d)) {
                od = d;
                of = static_cast<float>(d);
                return true;
            }
        }
    }
    return convert(token, 0, 0, is_float, od, of);
}

bool read_int_token(std::string_view t, std::int32_t& out) {
    std::size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        neg = t[i] == '-';
        ++i;
    }
    if (i == t.size()) return false;
    std::int64_t v = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > 2147483648LL) return false;
    }
    if (neg) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

bool read_logical_token(std::string_view t, bool& out) {
    std::size_t i = 0;
    if (i < t.size() && t[i] == '.') ++i;
    if (i >= t.size()) return false;
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
    if (c == 'T') out = true;
    else if (c == 'F') out = false;
    else return false;
    return true;
}

}  // namespace pelorin::fio::fmt
