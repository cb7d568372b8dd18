// cab_libc.cpp -- strings, formatting, the standard streams and rand.
#include "cabinet/libc/cab_libc.h"

#include "cabinet/kernel/qio.h"

namespace libc
{
// Formats text into fixed buffers, writes it to descriptors, and supplies string, memory and
// pseudo-random routines, without using a heap. At the centre, vsnprintf parses a conversion into
// a Spec, fetches its argument and hands numbers to Integer or Float, which make the digits and
// finish in Field, where the width is padded. Characters reach the caller's buffer through Out,
// which goes on counting after the buffer is full. The printing calls format on the stack and pass
// the result to queued I/O's write. What persists between calls is the error number and the
// generator's word.
int g_errno = 0;

size_t strlen(const char* s)
{
  size_t n = 0;
  while (s[n])
    n++;
  return n;
}

char* strcpy(char* dst, const char* src)
{
  char* d = dst;
  while ((*d++ = *src++))
  {
  }
  return dst;
}

// When src has n or more characters, no NUL is written, so dst is then not a terminated string.
char* strncpy(char* dst, const char* src, size_t n)
{
  size_t i = 0;
  for (; i < n && src[i]; i++)
    dst[i] = src[i];
  for (; i < n; i++)
    dst[i] = 0;
  return dst;
}

int strcmp(const char* a, const char* b)
{
  while (*a && *a == *b)
    a++, b++;
  // Compared as unsigned bytes, so characters from 0x80 up sort after ASCII whether or not char is
  // signed.
  return int(uint8_t(*a)) - int(uint8_t(*b));
}

int strncmp(const char* a, const char* b, size_t n)
{
  for (; n; n--, a++, b++)
  {
    if (*a != *b)
      return int(uint8_t(*a)) - int(uint8_t(*b));
    if (!*a)
      return 0;
  }
  return 0;
}

const char* strchr(const char* s, int c)
{
  for (;; s++)
  {
    // The match is tested before the end, so searching for 0 returns the terminator's address.
    if (*s == char(c))
      return s;
    if (!*s)
      return nullptr;
  }
}

void* memcpy(void* dst, const void* src, size_t n)
{
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  while (n--)
    *d++ = *s++;
  return dst;
}

void* memmove(void* dst, const void* src, size_t n)
{
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  // With dst below src a forward copy reads each byte before overwriting it; otherwise the copy
  // runs from the end, for the same reason.
  if (d < s)
    while (n--)
      *d++ = *s++;
  else
    while (n--)
      d[n] = s[n];
  return dst;
}

void* memset(void* dst, int c, size_t n)
{
  auto* d = static_cast<uint8_t*>(dst);
  while (n--)
    *d++ = uint8_t(c);
  return dst;
}

int memcmp(const void* a, const void* b, size_t n)
{
  const auto* x = static_cast<const uint8_t*>(a);
  const auto* y = static_cast<const uint8_t*>(b);
  for (; n; n--, x++, y++)
    if (*x != *y)
      return int(*x) - int(*y);
  return 0;
}

namespace
{
// The text being built: counts every character, stores those that fit.
struct Out
{
  char* buffer;
  size_t size;
  size_t len = 0;
  void Put(char c)
  {
    // One byte stays reserved for the NUL: size 4 and "abcdef" store "abc" while len reaches 6.
    // Written as len + 1 < size, the test also stores nothing for size 0, where size - 1 would
    // wrap.
    if (len + 1 < size)
      buffer[len] = c;
    len++;
  }
  void Repeat(char c, int n)
  {
    while (n-- > 0)
      Put(c);
  }
};

struct Spec
{
  bool left = false, plus = false, space = false, zero = false, alt = false;
  int width = 0;
  // Negative means no precision was given, which differs from an explicit 0.
  int precision = -1;
};

// Pads and writes a converted field: sign/prefix, zeros, digits.
void Field(Out& out, const Spec& sp, const char* prefix, const char* digits, int ndigits, int zeros)
{
  const int plen = int(strlen(prefix));
  int total = plen + zeros + ndigits;
  int pad = sp.width > total ? sp.width - total : 0;
  // Space padding goes before the sign, zero padding after it: 42 under "%+06d" has prefix "+" and
  // pad 3, giving "+00042".
  if (!sp.left && !sp.zero)
    out.Repeat(' ', pad);
  for (int i = 0; i < plen; i++)
    out.Put(prefix[i]);
  if (!sp.left && sp.zero)
    out.Repeat('0', pad);
  out.Repeat('0', zeros);
  for (int i = 0; i < ndigits; i++)
    out.Put(digits[i]);
  if (sp.left)
    out.Repeat(' ', pad);
}

void Integer(Out& out, Spec sp, uint64_t value, bool negative, unsigned base, bool upper,
             bool is_signed)
{
  // The longest case is a 64-bit value in octal, 22 digits.
  char digits[24];
  int n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  for (uint64_t v = value; v; v /= base)
    digits[n++] = set[v % base];
  // Zero leaves the loop with no digits. It prints as "0", except under an explicit precision of
  // 0, where it prints as nothing.
  if (sp.precision == 0 && value == 0)
    n = 0;
  else if (n == 0)
    digits[n++] = '0';
  for (int i = 0; i < n / 2; i++)
  {
    const char t = digits[i];
    digits[i] = digits[n - 1 - i];
    digits[n - 1 - i] = t;
  }
  const char* prefix = negative                                  ? "-"
                       : is_signed && sp.plus                    ? "+"
                       : is_signed && sp.space                   ? " "
                       : sp.alt && base == 16 && value           ? (upper ? "0X" : "0x")
                       : sp.alt && base == 8 && digits[0] != '0' ? "0"
                                                                 : "";
  int zeros = sp.precision > n ? sp.precision - n : 0;
  // An explicit precision cancels the 0 flag, so 5 under "%08.3d" is five spaces and "005". sp is
  // a copy, so the change stays here.
  if (sp.precision >= 0)
    sp.zero = false;
  Field(out, sp, prefix, digits, n, zeros);
}

double Pow10(int e)
{
  double p = 1;
  for (int i = 0; i < (e < 0 ? -e : e); i++)
    p *= 10;
  return e < 0 ? 1 / p : p;
}

// a x b - c, right in its sign and exactly zero when the exact value is: the product split
// in halves (Veltkamp) has no rounding error, and the parts are summed without losing one
// (Knuth's two-sum). The board has no fused multiply-add; both builds give the same digits.
double ProductMinus(double a, double b, double c)
{
  // Splits a 53-bit significand into halves short enough that the products of halves are exact.
  constexpr double SPLIT = 134217729.0; // 2^27 + 1
  const auto halves = [](double x, double& hi, double& lo)
  {
    const double t = SPLIT * x;
    // Must be evaluated as written: simplifying t - (t - x) to x, as relaxed floating-point
    // options allow, would destroy the split and the exactness that the rounding relies on.
    hi = t - (t - x);
    lo = x - hi;
  };
  double ah = 0, al = 0, bh = 0, bl = 0;
  halves(a, ah, al);
  halves(b, bh, bl);
  const double prod = a * b;
  const double err = ((ah * bh - prod) + ah * bl + al * bh) + al * bl; // a x b = prod + err
  const double s = prod - c;
  const double back = s - prod;
  const double t = (prod - (s - back)) + (-c - back); // prod - c = s + t
  // The two small remainders are added together first, so that they are not lost one by one
  // against s.
  return s + (t + err);
}

// Digits of a non-negative double with `frac` digits after the point, rounded to nearest
// (ties to even); -1 when the value is too large for fixed form.
int FixedDigits(double v, int frac, char* digits, int room)
{
  const double p = Pow10(frac);
  const double scaled = v * p;
  // The limit lies just under 2^53, so n is a whole number that a double holds exactly.
  if (scaled >= 9.0e15)
    return -1;
  // The product is rounded: the exact one is compared with n and n + 1/2.
  uint64_t n = uint64_t(scaled);
  // scaled may have been rounded up to n. The double 0.3 is slightly below 0.3, yet times 10 it
  // gives 3; n drops to 2, and the half test then brings it back to 3.
  if (n > 0 && ProductMinus(v, p, double(n)) < 0)
    n--;
  const double above_half = ProductMinus(v, p, double(n) + 0.5);
  // Exact ties go to the even digit: with two decimals 0.125 is 12.5 and stays 12, while 0.375 is
  // 37.5 and becomes 38.
  if (above_half > 0 || (above_half == 0 && (n & 1)))
    n++;
  char rev[32];
  int len = 0;
  do
  {
    rev[len++] = char('0' + n % 10);
    n /= 10;
  } while (n && len < 31);
  // Guarantees a digit before the point: 0.0625 with two decimals gives n = 6, padded to "006" and
  // printed as "0.06".
  while (len <= frac)
    rev[len++] = '0';
  int k = 0;
  for (int i = len - 1; i >= 0 && k < room - 1; i--)
  {
    digits[k++] = rev[i];
    if (i == frac && frac > 0)
      digits[k++] = '.';
  }
  return k;
}

// FixedDigits with the digits past what it converts exactly (about 16 significant ones) given
// as zeros; -1 when not even the whole part converts.
int PaddedDigits(double v, int frac, char* digits, int room)
{
  int exact = frac;
  int n = FixedDigits(v, exact, digits, room);
  // Gives up one decimal at a time until the scaled value fits: 1234567 with 10 decimals is too
  // large at 1.234567e16, converts with 9, and gets its last zero below.
  while (n < 0 && exact > 0)
    n = FixedDigits(v, --exact, digits, room);
  if (n < 0)
    return -1;
  // With no exact decimals left, FixedDigits wrote no point, so it is added before the zeros.
  if (exact == 0 && frac > 0 && n < room - 1)
    digits[n++] = '.';
  for (; exact < frac && n < room - 1; exact++)
    digits[n++] = '0';
  return n;
}

void Float(Out& out, Spec sp, double v, char conv)
{
  const bool upper = conv == 'E' || conv == 'G';
  // Negative zero compares equal to 0; only the sign of 1 / v reveals it.
  bool negative = v < 0 || (v == 0 && 1 / v < 0);
  if (negative)
    v = -v;
  const char* prefix = negative ? "-" : sp.plus ? "+" : sp.space ? " " : "";
  if (v != v || v > 1.7976931348623157e308)
  {
    const char* text = v != v ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
    // Infinities and NaNs are padded with spaces, never zeros.
    sp.zero = false;
    Field(out, sp, prefix, text, 3, 0);
    return;
  }
  int precision = sp.precision < 0 ? 6 : sp.precision;
  // Keeps the text within digits: at most 16 whole digits, a point and 17 decimals for %f make 34
  // characters, under the 40 allowed below. The other 8 bytes are for the exponent.
  if (precision > 17)
    precision = 17;
  int exp10 = 0;
  double m = v;
  // Finds the power of ten and scales v to a mantissa below 10: 1234.5 gives exp10 3 and m 1.2345,
  // 0.05 gives -2 and 5. Zero keeps exponent 0, since the downward search would run to its limit.
  if (v != 0)
  {
    if (v >= 1)
      while (exp10 < 308 && v >= Pow10(exp10 + 1))
        exp10++;
    else
      while (exp10 > -308 && v < Pow10(exp10))
        exp10--;
    m = exp10 >= 0 ? v / Pow10(exp10) : v * Pow10(-exp10);
  }
  bool exp_form = conv == 'e' || conv == 'E';
  bool strip = false;
  int significant = 0; // %g's digits
  if (conv == 'g' || conv == 'G')
  {
    const int p = precision == 0 ? 1 : precision;
    significant = p;
    // Rounding may carry into the next power of ten.
    double r = m;
    double half = 0.5;
    for (int i = 1; i < p; i++)
      half /= 10;
    // The form is chosen from the exponent after rounding. 999.7 under "%.3g" has m = 9.997, and
    // adding 0.005 passes 10, so exp10 becomes 3 and the result is "1e+03", not "1000".
    if (r + half >= 10)
    {
      // Taken here, the carry must not be taken again when the digits come out as 10.
      exp10++;
      m /= 10;
    }
    exp_form = exp10 < -4 || exp10 >= p;
    // %g's precision counts significant digits, so it is converted to decimals: 1234.5 with p = 6
    // and exp10 = 3 needs 2, giving "1234.50" before stripping.
    precision = exp_form ? p - 1 : p - 1 - exp10;
    strip = !sp.alt;
  }
  char digits[48];
  int n;
  // The empty branch means the fixed form succeeded and n is set. A value of 9e15 or more falls
  // through even for %f, so 1e20 prints as "1.000000e+20".
  if (!exp_form && (n = PaddedDigits(v, precision, digits, sizeof digits - 8)) >= 0)
  {
  }
  else
  {
    // A %g too large for fixed digits goes to the exponent form with all its digits.
    if (significant)
      precision = significant - 1;
    // The mantissa is below 10: its whole part always converts.
    n = PaddedDigits(m, precision, digits, sizeof digits - 8);
    if (n > 1 && digits[0] == '1' && digits[1] == '0')
    {
      // 9.99... rounded up to 10.0...
      m /= 10;
      exp10++;
      n = PaddedDigits(m, precision, digits, sizeof digits - 8);
    }
    exp_form = true;
  }
  // Done before the exponent is appended, so its zeros survive. Without the precision test, a
  // whole number such as 100 would lose its own zeros.
  if (strip && precision > 0)
  {
    while (n > 0 && digits[n - 1] == '0')
      n--;
    if (n > 0 && digits[n - 1] == '.')
      n--;
  }
  if (exp_form)
  {
    digits[n++] = upper ? 'E' : 'e';
    int e = exp10;
    digits[n++] = e < 0 ? '-' : '+';
    if (e < 0)
      e = -e;
    if (e >= 100)
      digits[n++] = char('0' + e / 100);
    digits[n++] = char('0' + e / 10 % 10);
    digits[n++] = char('0' + e % 10);
  }
  Field(out, sp, prefix, digits, n, 0);
}
} // namespace

int vsnprintf(char* buffer, size_t size, const char* fmt, va_list args)
{
  Out out{buffer, size};
  for (const char* p = fmt; *p; p++)
  {
    if (*p != '%')
    {
      out.Put(*p);
      continue;
    }
    Spec sp;
    for (;; p++)
    {
      // Looks one character ahead, so p rests on the last flag until the step after the loop.
      const char c = p[1];
      if (c == '-')
        sp.left = true;
      else if (c == '+')
        sp.plus = true;
      else if (c == ' ')
        sp.space = true;
      else if (c == '0')
        sp.zero = true;
      else if (c == '#')
        sp.alt = true;
      else
        break;
    }
    p++;
    if (*p == '*')
    {
      sp.width = va_arg(args, int);
      if (sp.width < 0)
        sp.left = true, sp.width = -sp.width;
      p++;
    }
    else
      while (*p >= '0' && *p <= '9')
        sp.width = sp.width * 10 + (*p++ - '0');
    if (*p == '.')
    {
      p++;
      sp.precision = 0;
      if (*p == '*')
      {
        // A negative value here counts as no precision, as the later tests are for below 0.
        sp.precision = va_arg(args, int);
        p++;
      }
      else
        while (*p >= '0' && *p <= '9')
          sp.precision = sp.precision * 10 + (*p++ - '0');
    }
    int longs = 0, shorts = 0;
    // z counts as one l, so a size_t argument is fetched as a long.
    for (; *p == 'l' || *p == 'h' || *p == 'z'; p++)
      (*p == 'h' ? shorts : longs)++;
    if (sp.left)
      sp.zero = false;
    const char conv = *p;
    switch (conv)
    {
    case 'd':
    case 'i':
    {
      int64_t v = longs >= 2 ? va_arg(args, long long)
                  : longs    ? va_arg(args, long)
                             : va_arg(args, int);
      // Small types arrive promoted to int and are cut back here: 200 under "%hhd" prints as -56.
      if (shorts == 1)
        v = int16_t(v);
      else if (shorts >= 2)
        v = int8_t(v);
      // Negating in unsigned arithmetic gives the right magnitude even for the most negative
      // 64-bit value.
      Integer(out, sp, v < 0 ? 0 - uint64_t(v) : uint64_t(v), v < 0, 10, false, true);
      break;
    }
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    {
      uint64_t v = longs >= 2 ? va_arg(args, unsigned long long)
                   : longs    ? va_arg(args, unsigned long)
                              : va_arg(args, unsigned);
      if (shorts == 1)
        v = uint16_t(v);
      else if (shorts >= 2)
        v = uint8_t(v);
      Integer(out, sp, v, false, conv == 'u' ? 10 : conv == 'o' ? 8 : 16, conv == 'X', false);
      break;
    }
    case 'p':
      // Forces the 0x prefix, though a null pointer prints as plain "0" because Integer gives zero
      // no prefix.
      sp.alt = true;
      Integer(out, sp, uint64_t(reinterpret_cast<uintptr_t>(va_arg(args, void*))), false, 16, false,
              false);
      break;
    case 'c':
    {
      const char c = char(va_arg(args, int));
      sp.zero = false;
      Field(out, sp, "", &c, 1, 0);
      break;
    }
    case 's':
    {
      const char* s = va_arg(args, const char*);
      if (!s)
        s = "(null)";
      int n = 0;
      while (s[n] && (sp.precision < 0 || n < sp.precision))
        n++;
      sp.zero = false;
      Field(out, sp, "", s, n, 0);
      break;
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
      Float(out, sp, va_arg(args, double), conv == 'F' ? 'f' : conv);
      break;
    case '%':
      out.Put('%');
      break;
    case 0:
      // The format ended inside a conversion. Stepping back lets the loop's p++ land on the NUL
      // again instead of passing it.
      p--;
      break;
    default:
      out.Put('%');
      out.Put(conv);
    }
  }
  // Terminates after the text, or in the last byte when it was cut; size 0 leaves buffer
  // untouched, so it may then be null.
  if (size)
    buffer[out.len < size ? out.len : size - 1] = 0;
  return int(out.len);
}

int snprintf(char* buffer, size_t size, const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  const int n = vsnprintf(buffer, size, fmt, args);
  va_end(args);
  return n;
}

void stdio_init()
{
  g_errno = 0;
}

namespace
{
int WriteFd(int fd, const char* text, int len)
{
  return len > 0 ? write(fd, text, len) : 0;
}

int VFdPrintf(int fd, const char* fmt, va_list args)
{
  char text[256];
  va_list copy;
  va_copy(copy, args);
  const int n = vsnprintf(text, sizeof text, fmt, copy);
  va_end(copy);
  // Text over 255 characters is cut, but the return value is still the full length: 300 characters
  // write 255 and return 300. It does not reflect write's result.
  WriteFd(fd, text, n < int(sizeof text) ? n : int(sizeof text) - 1);
  return n;
}
} // namespace

int printf(const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  const int n = VFdPrintf(1, fmt, args);
  va_end(args);
  return n;
}

int fdprintf(int fd, const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  const int n = VFdPrintf(fd, fmt, args);
  va_end(args);
  return n;
}

int puts(const char* s)
{
  WriteFd(1, s, int(strlen(s)));
  WriteFd(1, "\n", 1);
  return 0;
}

namespace
{
uint32_t s_rand_next = 1;
}

int rand()
{
  // Unsigned arithmetic wraps modulo 2^32, which the sequence depends on.
  s_rand_next = s_rand_next * 1103515245u + 12345u;
  // Uses bits 16 to 30, as the low bits of such a generator repeat quickly. From the initial 1 the
  // state becomes 1103527590 and the result is 16838.
  return int((s_rand_next / 65536u) % 32768u);
}

void srand(unsigned seed)
{
  s_rand_next = seed;
}
} // namespace libc
