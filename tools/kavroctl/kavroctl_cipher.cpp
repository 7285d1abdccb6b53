// encrypt and decrypt: the payload cipher with the protocol key, without a server.
#include <ostream>

#include "protocol/server_env.h"
#include "tools/kavroctl/kavroctl_command.h"
#include "tools/kavroctl/kavroctl_output.h"

namespace kavro::ctl {

namespace {

constexpr size_t kBlockDigits = 32;  // one 16-byte cipher block in hexadecimal

// Checks form only: at least one whole block, digits and capital letters A to F. 64 digits pass as
// two blocks; 33 leave a remainder of 1 and fail, as does any lowercase letter.
bool IsCipherText(const std::string& hex) {
    if (hex.empty() || hex.size() % kBlockDigits != 0) {
        return false;
    }
    for (char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// One class serves both commands, with the direction fixed at construction. Define binds
// m_strInput to the positional argument, so the object must outlive the parsing that fills it; Run
// then reads it.
class CCipherCommand : public CCtlCommand {
  public:
    explicit CCipherCommand(bool encrypt) : m_bEncrypt(encrypt) {}
    CLI::App* Define(CLI::App& app) override {
        CLI::App* sub = m_bEncrypt
                            ? app.add_subcommand("encrypt", "print the hexadecimal form of TEXT")
                            : app.add_subcommand("decrypt",
                                                 "print the plain text of HEX (its "
                                                 "blank padding included, escaped)");
        sub->add_option(m_bEncrypt ? "TEXT" : "HEX", m_strInput,
                        m_bEncrypt ? "plain text" : "uppercase hexadecimal of whole blocks")
            ->required();
        return sub;
    }
    // Lets LoadSettings go on without a server address.
    bool NeedsServer() const override { return false; }
    int Run(const CCtlContext&, std::ostream& out, std::ostream& err) override {
        // Malformed input is caught before the cipher is called and ends as a usage error; a
        // failure inside the cipher gives status 1 instead.
        if (!m_bEncrypt && !IsCipherText(m_strInput)) {
            // At most 64 characters are echoed, escaped to keep control characters off the
            // terminal; "..." marks a longer input.
            err << "kavroctl: decrypt: '" << EscapeField(m_strInput.substr(0, 64))
                << (m_strInput.size() > 64 ? "..." : "")
                << "' is not a cipher text (uppercase hexadecimal, whole blocks of 32 digits)\n";
            return tools::kExitUsage;
        }
        try {
            if (m_bEncrypt) {
                out << g_SrvEnv.Cipher().Encrypt(m_strInput) << "\n";
            } else {
                // Decrypted text can hold line feeds or arbitrary bytes, so it is escaped to stay
                // on one output line; the hexadecimal from Encrypt is printed as it is.
                out << EscapeField(g_SrvEnv.Cipher().Decrypt(m_strInput)) << "\n";
            }
        } catch (const CAESException& e) {
            err << "kavroctl: " << Name() << ": " << e.what() << "\n";
            return 1;
        }
        return 0;
    }

  private:
    const char* Name() const { return m_bEncrypt ? "encrypt" : "decrypt"; }
    bool m_bEncrypt;
    std::string m_strInput;
};

}  // namespace

std::unique_ptr<CCtlCommand> MakeEncryptCommand() {
    return std::make_unique<CCipherCommand>(true);
}
std::unique_ptr<CCtlCommand> MakeDecryptCommand() {
    return std::make_unique<CCipherCommand>(false);
}

}  // namespace kavro::ctl
