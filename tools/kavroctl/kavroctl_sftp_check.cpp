// "sftp-check": the upload server's host key, account and folder, step by step
// (tools/kavroctl/sftp_check.h). Its arguments and help are its own, so the subcommand takes
// everything after its name as it stands and hands it over.
#include <memory>
#include <string>
#include <vector>

#include "tools/kavroctl/kavroctl_command.h"
#include "tools/kavroctl/sftp_check.h"

namespace kavro::ctl {

namespace {

class CSftpCheckCommand : public CCtlCommand {
  public:
    CLI::App* Define(CLI::App& app) override {
        CLI::App* sub =
            app.add_subcommand("sftp-check",
                               "check the recording upload server: HOST PORT FOLDER SECRETS_FILE "
                               "(sftp-check --help for its options)");
        sub->prefix_command();  // every later word is the check's own
        sub->set_help_flag();   // its --help is the check's usage
        m_pSub = sub;
        return sub;
    }
    bool NeedsProtocolKey() const override { return false; }
    bool NeedsServer() const override { return false; }
    int Run(const CCtlContext&, std::ostream& out, std::ostream& err) override {
        return RunSftpCheckCommand(m_pSub->remaining(), out, err);
    }
    bool TakesOwnArguments() const override { return true; }
    int RunOwnArguments(const std::vector<std::string>& words, std::ostream& out,
                        std::ostream& err) override {
        return RunSftpCheckCommand(words, out, err);
    }

  private:
    CLI::App* m_pSub = nullptr;
};

}  // namespace

std::unique_ptr<CCtlCommand> MakeSftpCheckCommand() {
    return std::make_unique<CSftpCheckCommand>();
}

}  // namespace kavro::ctl
