// "recordings": the pending record information files of a data folder and why each has not been
// uploaded yet, offline (tools/kavroctl/recordings.h). Its arguments and help are its own, so
// the subcommand takes everything after its name as it stands and hands it over.
#include <memory>
#include <string>
#include <vector>

#include "tools/kavroctl/kavroctl_command.h"
#include "tools/kavroctl/recordings.h"

namespace kavro::ctl {

namespace {

class CRecordingsCommand : public CCtlCommand {
  public:
    CLI::App* Define(CLI::App& app) override {
        CLI::App* sub = app.add_subcommand("recordings",
                                           "pending recordings of a data folder and why each has "
                                           "not arrived (recordings --help for its options)");
        sub->prefix_command();  // every later word is the command's own
        sub->set_help_flag();   // its --help is the command's usage
        m_pSub = sub;
        return sub;
    }
    bool NeedsProtocolKey() const override { return false; }
    bool NeedsServer() const override { return false; }
    int Run(const CCtlContext&, std::ostream& out, std::ostream& err) override {
        return RunRecordingsCommand(m_pSub->remaining(), out, err);
    }
    bool TakesOwnArguments() const override { return true; }
    int RunOwnArguments(const std::vector<std::string>& words, std::ostream& out,
                        std::ostream& err) override {
        return RunRecordingsCommand(words, out, err);
    }

  private:
    CLI::App* m_pSub = nullptr;
};

}  // namespace

std::unique_ptr<CCtlCommand> MakeRecordingsCommand() {
    return std::make_unique<CRecordingsCommand>();
}

}  // namespace kavro::ctl
