/*
 * Builds its look-up tables at compile time and uses them to encipher or decipher one 32-byte
 * block. The substitution and its inverse come from field arithmetic, and the round tables merge
 * them with the column mixing, so an inner round is only look-ups and XORs. The constructor
 * expands the key into 15 round keys and derives the decryption set from them. Both block methods
 * are const and work in local state, so one built object can serve several threads.
 */
#include "persistence/rijndael256.h"

namespace persistence {

namespace {

// A column of the state is one 32-bit word with row 0 in the low byte.
using Table = std::array<std::uint32_t, 256>;
using ByteTable = std::array<std::uint8_t, 256>;

// Doubles a field element: when bit 7 is shifted out, 0x1b folds the overflow back into 8 bits, so
// 0x80 becomes 0x1b.
constexpr std::uint8_t xtime(std::uint8_t a) {
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0x00));
}

// Shift-and-add multiplication in which adding is XOR: for b = 3 it gives a ^ xtime(a), so 0x80
// times 3 is 0x80 ^ 0x1b = 0x9b.
constexpr std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b) {
        if (b & 1) product ^= a;
        a = xtime(a);
        b = static_cast<std::uint8_t>(b >> 1);
    }
    return product;
}

constexpr std::uint8_t rotateByte(std::uint8_t a, int bits) {
    return static_cast<std::uint8_t>((a << bits) | (a >> (8 - bits)));
}

constexpr ByteTable makeSubstitution() {
    // Powers of the generator 3 walk every non-zero field element, which gives the
    // multiplicative inverses without a search.
    std::array<std::uint8_t, 256> power{};
    std::array<std::uint8_t, 256> logarithm{};
    std::uint8_t x = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = x;
        logarithm[x] = static_cast<std::uint8_t>(i);
        x = multiply(x, 3);
    }
    ByteTable box{};
    for (int a = 0; a < 256; ++a) {
        // The inverse of 3^k is 3^(255-k). The remainder matters for a = 1, whose logarithm 0
        // would otherwise pick power[255], a slot the loop above leaves at 0. Zero has no inverse
        // and stays 0, so box[0] is 0x63.
        std::uint8_t b = a == 0 ? 0 : power[(255 - logarithm[a]) % 255];
        box[a] = static_cast<std::uint8_t>(b ^ rotateByte(b, 1) ^ rotateByte(b, 2) ^ rotateByte(b, 3) ^
                                           rotateByte(b, 4) ^ 0x63);
    }
    return box;
}

constexpr ByteTable substitution = makeSubstitution();

constexpr ByteTable makeInverseSubstitution() {
    ByteTable box{};
    // The substitution gives each byte a different result, so this fills all 256 slots.
    for (int a = 0; a < 256; ++a) box[substitution[a]] = static_cast<std::uint8_t>(a);
    return box;
}

constexpr ByteTable inverseSubstitution = makeInverseSubstitution();

constexpr std::uint32_t column(std::uint8_t r0, std::uint8_t r1, std::uint8_t r2, std::uint8_t r3) {
    return std::uint32_t{r0} | std::uint32_t{r1} << 8 | std::uint32_t{r2} << 16 | std::uint32_t{r3} << 24;
}

constexpr std::uint32_t rotateWord(std::uint32_t w, int bits) {
    // Shifting a 32-bit word by 32 is undefined, so the rotation by 0 needed for table 0 is
    // handled apart.
    return bits == 0 ? w : (w << bits) | (w >> (32 - bits));
}

// Table r holds the mixed column that a substituted byte in row r contributes.
constexpr std::array<Table, 4> makeEncryptionTables() {
    std::array<Table, 4> tables{};
    for (int a = 0; a < 256; ++a) {
        std::uint8_t s = substitution[a];
        std::uint32_t mixed = column(multiply(s, 2), s, s, multiply(s, 3));
        // Each column of the mixing matrix is the one before it moved down a row. With row 0 in
        // the low byte, that is a left rotation by 8 bits.
        for (int r = 0; r < 4; ++r) tables[r][a] = rotateWord(mixed, 8 * r);
    }
    return tables;
}

constexpr std::array<Table, 4> makeDecryptionTables() {
    std::array<Table, 4> tables{};
    for (int a = 0; a < 256; ++a) {
        std::uint8_t s = inverseSubstitution[a];
        std::uint32_t mixed = column(multiply(s, 14), multiply(s, 9), multiply(s, 13), multiply(s, 11));
        for (int r = 0; r < 4; ++r) tables[r][a] = rotateWord(mixed, 8 * r);
    }
    return tables;
}

constexpr std::array<Table, 4> encryptionTables = makeEncryptionTables();
constexpr std::array<Table, 4> decryptionTables = makeDecryptionTables();

constexpr std::uint8_t byteOf(std::uint32_t w, int row) { return static_cast<std::uint8_t>(w >> (8 * row)); }

std::uint32_t substituteWord(std::uint32_t w) {
    return column(substitution[byteOf(w, 0)], substitution[byteOf(w, 1)], substitution[byteOf(w, 2)],
                  substitution[byteOf(w, 3)]);
}

std::uint32_t loadColumn(const std::uint8_t* bytes) { return column(bytes[0], bytes[1], bytes[2], bytes[3]); }

void storeColumn(std::uint32_t w, std::uint8_t* bytes) {
    for (int r = 0; r < 4; ++r) bytes[r] = byteOf(w, r);
}

// ShiftRows for an 8-column block moves rows 1, 2 and 3 by 1, 3 and 4 columns.
constexpr int shift1 = 1;
constexpr int shift2 = 3;
constexpr int shift3 = 4;

}  // namespace

Rijndael256::Rijndael256(std::span<const std::uint8_t, keySize> key) {
    constexpr int keyWords = 8;
    auto& w = encryptionKeys_;
    for (int i = 0; i < keyWords; ++i) w[i] = loadColumn(key.data() + 4 * i);
    std::uint8_t roundConstant = 1;
    for (int i = keyWords; i < columns * (rounds + 1); ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % keyWords == 0) {
            // Rotating left by 24 turns the rows (a0, a1, a2, a3) into (a1, a2, a3, a0). The round
            // constant then changes row 0 only, the low byte.
            temp = substituteWord(rotateWord(temp, 24)) ^ roundConstant;
            roundConstant = xtime(roundConstant);
        } else if (i % keyWords == 4) {
            // With an 8-word key, the fifth word of each group gets a substitution too, without
            // rotation or constant.
            temp = substituteWord(temp);
        }
        w[i] = w[i - keyWords] ^ temp;
    }

    const auto& td = decryptionTables;
    for (int round = 0; round <= rounds; ++round) {
        for (int c = 0; c < columns; ++c) {
            // Decryption starts with the last round key: round 0 takes words 112 to 119, round 14
            // words 0 to 7.
            std::uint32_t k = w[(rounds - round) * columns + c];
            // Inner decryption rounds add the key after the inverse mixing, whereas undoing
            // encryption step by step adds it before. The mixing is linear, so mixing the key as
            // well makes both orders equal. The first and last keys meet no mixing and stay as
            // they are.
            if (round != 0 && round != rounds) {
                // InvMixColumns of the round key; the tables undo the substitution first.
                k = td[0][substitution[byteOf(k, 0)]] ^ td[1][substitution[byteOf(k, 1)]] ^
                    td[2][substitution[byteOf(k, 2)]] ^ td[3][substitution[byteOf(k, 3)]];
            }
            decryptionKeys_[round * columns + c] = k;
        }
    }
}

void Rijndael256::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    const auto& te = encryptionTables;
    const std::uint32_t* key = encryptionKeys_.data();
    std::uint32_t state[columns];
    std::uint32_t next[columns];
    // The whole block is read into state before anything is written, so in and out may be the same
    // buffer; encryptCbc relies on that.
    for (int c = 0; c < columns; ++c) state[c] = loadColumn(in + 4 * c) ^ key[c];
    for (int round = 1; round < rounds; ++round) {
        key += columns;
        for (int c = 0; c < columns; ++c) {
            // Each new column gathers one byte from four old ones, which is why next is separate
            // from state: column 6 reads rows 0 to 3 from columns 6, 7, 1 and 2.
            next[c] = te[0][byteOf(state[c], 0)] ^ te[1][byteOf(state[(c + shift1) % columns], 1)] ^
                      te[2][byteOf(state[(c + shift2) % columns], 2)] ^
                      te[3][byteOf(state[(c + shift3) % columns], 3)] ^ key[c];
        }
        for (int c = 0; c < columns; ++c) state[c] = next[c];
    }
    key += columns;
    for (int c = 0; c < columns; ++c) {
        // The last round has no column mixing, so it uses the plain substitution instead of the
        // tables.
        std::uint32_t w = column(substitution[byteOf(state[c], 0)],
                                 substitution[byteOf(state[(c + shift1) % columns], 1)],
                                 substitution[byteOf(state[(c + shift2) % columns], 2)],
                                 substitution[byteOf(state[(c + shift3) % columns], 3)]);
        storeColumn(w ^ key[c], out + 4 * c);
    }
}

void Rijndael256::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    const auto& td = decryptionTables;
    const std::uint32_t* key = decryptionKeys_.data();
    std::uint32_t state[columns];
    std::uint32_t next[columns];
    for (int c = 0; c < columns; ++c) state[c] = loadColumn(in + 4 * c) ^ key[c];
    for (int round = 1; round < rounds; ++round) {
        key += columns;
        for (int c = 0; c < columns; ++c) {
            // The rows move back the other way. Adding columns before subtracting keeps the index
            // from going negative: column 0 reads from columns 0, 7, 5 and 4.
            next[c] = td[0][byteOf(state[c], 0)] ^ td[1][byteOf(state[(c + columns - shift1) % columns], 1)] ^
                      td[2][byteOf(state[(c + columns - shift2) % columns], 2)] ^
                      td[3][byteOf(state[(c + columns - shift3) % columns], 3)] ^ key[c];
        }
        for (int c = 0; c < columns; ++c) state[c] = next[c];
    }
    key += columns;
    for (int c = 0; c < columns; ++c) {
        std::uint32_t w = column(inverseSubstitution[byteOf(state[c], 0)],
                                 inverseSubstitution[byteOf(state[(c + columns - shift1) % columns], 1)],
                                 inverseSubstitution[byteOf(state[(c + columns - shift2) % columns], 2)],
                                 inverseSubstitution[byteOf(state[(c + columns - shift3) % columns], 3)]);
        storeColumn(w ^ key[c], out + 4 * c);
    }
}

}  // namespace persistence
