#pragma once
// The passwords of the two SQLCipher databases, in one place: the book's content database
// (inside the protected korvana.dat) and the pupil's corrections, korvana.xue.

namespace korvana::passwords {

inline constexpr char kContentDatabase[] = "Qm4rTz8kLp2WxN6vHs0J";
inline constexpr char kCorrections[] = "B7C19E40AF3D82E6A";

} // namespace korvana::passwords
