// The desktop program under bad input, a damaged store and a second program:
// every input field refuses non-numbers, negatives, zero where it means
// nothing, huge values, empty text, quotes and path separators with its
// message and stores nothing; a start-up that fails on a damaged table
// keeps the windows and commands that replace it; a home held by another
// program is refused with that program's process id.
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QLineEdit>
#include <QtTest>
#include <csignal>

#include "gui/distrib_form.h"
#include "gui/distrib_req_form.h"
#include "gui/menu_f.h"
#include "gui/param_repl_form.h"
#include "gui_test_support.h"
#include "store/bd_p.h"
#include "store/home_lock.h"
#include "structure/distrib_p.h"
#include "support/fixtures.h"

using namespace taviron;
using namespace taviron::gui;

namespace {

// The message is compared as a prefix, so a dialog may add details after it. The text is read as
// UTF-8.
struct FieldCase {
  const char* text;
  QString message;
};

QString u(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// QtTest calls init() and cleanup() around each test function, so every test works on its own home
// and none sees a store left by another.
class ReliabilityTest : public QObject {
  Q_OBJECT

  std::unique_ptr<guitest::Home> home_;
  // Declared after home_, so it is also destroyed before it if cleanup() is not reached.
  std::unique_ptr<Tmenu_f> main_;

 private slots:
  void init() { home_ = std::make_unique<guitest::Home>(); }
  void cleanup() {
    // The window goes first because it works on the store inside the home.
    main_.reset();
    home_.reset();
  }

  void every_field_refuses_bad_values_and_stores_nothing() {
    main_ = std::make_unique<Tmenu_f>(home_->path());
    main_->resize(1280, 800);
    {
      // This recorder lives only for the start-up. It must be gone before refused() installs its
      // own, which counts the messages of one attempt.
      guitest::RecordedDialogs quiet;
      QVERIFY(main_->startup());
    }
    Tbd& bd = *main_->bd();
    guitest::generate_tree(bd, 4, 1280);  // 16 clients
    auto* requests = main_->findChild<Tdistrib_req_form*>();
    auto* params = main_->findChild<Tparam_repl_form*>();
    Tdistrib_form* structure = main_->distrib_form();
    QVERIFY(requests && params && structure);
    requests->show();
    // A valid distribution first, so the snapshot below contains requests as well as a tree, and a
    // refused value that cleared or replaced them would show up.
    requests->mean_edit()->setText("5");
    requests->distribuer();
    requests->hide();
    const std::vector<std::string> before = test::dump_store(home_->path());

    const QString bad = u(kMsgInvalidNumber);
    const QString mean = u("Le nombre moyen de requêtes par client doit être compris entre 0 et 5000");
    int tried = 0;
    // Types the text, runs the field's own check, then expects exactly one message with the given
    // beginning and a store identical to the snapshot. A failed QVERIFY2 leaves only this lambda,
    // so the caller's loop goes on and that attempt is not counted in tried.
    auto refused = [&](QLineEdit* field, const FieldCase& c, const std::function<void()>& check) {
      guitest::RecordedDialogs dialogs;
      field->setText(QString::fromUtf8(c.text));
      check();
      QVERIFY2(dialogs.messages.size() == 1, c.text);
      QVERIFY2(dialogs.messages.front().startsWith(c.message), qPrintable(dialogs.messages.front()));
      QVERIFY2(test::dump_store(home_->path()) == before, c.text);
      ++tried;
    };

    // "Nombre moyen de requêtes  par client", checked by "Distribuer".
    requests->show();
    // Two kinds of refusal meet here. 99999999999 does not fit in 32 bits and is reported as not a
    // number, while 2147483647 still does and gets the range message. 5001 is the first value
    // above the limit.
    for (const FieldCase& c : {FieldCase{"x", bad},
                               {"", bad},
                               {"2.5", bad},
                               {"'", bad},
                               {"1/2", bad},
                               {"99999999999", bad},
                               {"-1", mean},
                               {"5001", mean},
                               {"2147483647", mean}})
      refused(requests->mean_edit(), c, [&] { requests->distribuer(); });
    requests->hide();

    // The structure window's three fields, checked when they are left.
    const QString levels = u(kMsgLevelRange);
    // 0 and 10 sit just outside the accepted levels; the nine-level tree is the deepest one used
    // by these tests.
    for (const FieldCase& c : {FieldCase{"x", u(kMsgInvalidNumberLower)},
                               {"", u(kMsgInvalidNumberLower)},
                               {"'", u(kMsgInvalidNumberLower)},
                               {"a/b", u(kMsgInvalidNumberLower)},
                               {"99999999999", u(kMsgInvalidNumberLower)},
                               {"-3", levels},
                               {"0", levels},
                               {"10", levels}})
      refused(structure->level_edit(), c, [&] { structure->leave_field(structure->level_edit()); });
    const QString size = u(kMsgSizeRange);
    for (const FieldCase& c : {FieldCase{"x", bad},
                               {"", bad},
                               {"'", bad},
                               {"a/b", bad},
                               {"99999999999", bad},
                               {"0", size},
                               {"-1000", size}})
      refused(structure->size_edit(), c, [&] { structure->leave_field(structure->size_edit()); });
    // The generation steps are not run here, so the bounds are set by hand. With 2 and 8 in place,
    // 0 and -1 fall below the range and 99999 above it.
    structure->core().maximum = 8;
    structure->core().minimum = 2;
    const QString replicas = u(kMsgReplicaRange);
    for (const FieldCase& c : {FieldCase{"x", u(kMsgInvalidNumberLower)},
                               {"", u(kMsgInvalidNumberLower)},
                               {"'", u(kMsgInvalidNumberLower)},
                               {"0", replicas},
                               {"-1", replicas},
                               {"99999", replicas}})
      refused(structure->replica_edit(), c, [&] { structure->leave_field(structure->replica_edit()); });

    // The parameters window: Seuil, Nb_ecr (small integers) and the rate.
    params->show();
    const QString seuil = u("Le seuil doit être compris entre 0 et 32767");
    // 40000 is a valid 32-bit number but exceeds 32767, so it must be caught by the range check
    // and not by the parsing.
    for (const FieldCase& c : {FieldCase{"x", bad},
                               {"", bad},
                               {"'", bad},
                               {"a/b", bad},
                               {"99999999999", bad},
                               {"-1", seuil},
                               {"40000", seuil}})
      refused(params->edit1(), c, [&] { params->leave_field(params->edit1()); });
    const QString nb_ecr =
        u("Le nombre de lectures à changer en écriture doit être compris entre 0 et 32767");
    for (const FieldCase& c : {FieldCase{"x", bad}, {"", bad}, {"-1", nb_ecr}, {"40000", nb_ecr}})
      refused(params->edit2(), c, [&] { params->leave_field(params->edit2()); });
    const QString taux = u("La valeur doit être > 0 et <=100");
    // Zero is refused and 100 is the highest rate allowed, hence the 0 and 101 on either side.
    for (const FieldCase& c : {FieldCase{"x", bad},
                               {"", bad},
                               {"'", bad},
                               {"0", taux},
                               {"-1", taux},
                               {"101", taux},
                               {"2147483647", taux}})
      refused(params->edit3(), c, [&] { params->leave_field(params->edit3()); });
    params->hide();
    // When no case fails the count is 9 + 8 + 7 + 6 + 7 + 4 + 7 = 48.
    qInfo("bad inputs tried in the windows: %d", tried);
  }

  void a_damaged_tree_at_start_up_keeps_the_structure_window() {
    {
      Tbd bd(home_->path());
      guitest::generate_tree(bd, 3, 1280);
      // Writes past the program's own checks to give one node a wrong father. The block then
      // closes the store, so the damage is on disk before the window opens it.
      bd.db().exec("update distrib set Pere='39' where Ordre=1");
    }
    main_ = std::make_unique<Tmenu_f>(home_->path());
    main_->resize(1280, 800);
    guitest::RecordedDialogs dialogs;
    QVERIFY(!main_->startup());
    QCOMPARE(dialogs.messages.size(), 1);
    Tdistrib_form* structure = main_->distrib_form();
    QVERIFY(structure);
    // "Distribution des Noeuds" generates a sound tree over the damaged one.
    guitest::with_modal([this] { main_->action("Distrib_noeuds")->trigger(); },
                        [structure] {
                          structure->level_edit()->setText("3");
                          structure->leave_field(structure->level_edit());
                          structure->step_levels();
                          structure->step_nodes();
                          structure->step_replicas();
                          structure->step_finish();
                        });
    // One message comes from the failed start-up and one from saving the new structure; the repair
    // itself raises no other.
    QVERIFY2(dialogs.messages.size() == 2, qPrintable(dialogs.messages.join(" | ")));
    QCOMPARE(dialogs.messages.back(), u(kMsgSaveStructure));
    QVERIFY(main_->findChild<Tdistrib_req_form*>());
    // The next start finds a sound store.
    main_.reset();
    // The reset just above is needed: assigning directly would construct the second window while
    // the first one still had the home open.
    main_ = std::make_unique<Tmenu_f>(home_->path());
    main_->resize(1280, 800);
    QVERIFY(main_->startup());
  }

  void a_home_held_by_another_program_is_refused_with_its_process() {
    // The window has not run yet, so the folder the lock is taken in must be made here, before the
    // fork.
    std::filesystem::create_directories(home_->path() / "data");
    // The child sends one byte once it has the lock, and the parent blocks on reading it. Without
    // this, startup() could run before the lock was taken and succeed.
    int ready[2];
    QVERIFY(pipe(ready) == 0);
    pid_t holder = fork();
    if (holder == 0) {
      // Another program on the home: holds the lock until it is killed.
      HomeLock lock(home_->path() / "data", LockKind::Exclusive);
      char c = 1;
      // _exit() ends the child without running the exit handlers it inherited from the test
      // program.
      if (write(ready[1], &c, 1) != 1) _exit(1);
      // pause() returns whenever a signal handler has run, so it is repeated to keep the lock held
      // until the kill.
      for (;;) pause();
    }
    char c = 0;
    QVERIFY(read(ready[0], &c, 1) == 1);
    main_ = std::make_unique<Tmenu_f>(home_->path());
    guitest::RecordedDialogs dialogs;
    // The result is only stored here. QVERIFY returns from the function on failure, which would
    // leave the child running, so the checks wait until it has been killed and reaped.
    const bool started = main_->startup();
    kill(holder, SIGKILL);
    // Waits for the child to be really gone, and its lock with it; otherwise the second startup()
    // below could still find the home held.
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    QVERIFY(!started);
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages.front().contains(QStringLiteral("(processus %1)").arg(holder)),
             qPrintable(dialogs.messages.front()));
    QVERIFY(!main_->bd());
    // Once the other program is gone the window starts.
    QVERIFY(main_->startup());
  }
};

QTEST_MAIN(ReliabilityTest)
#include "test_reliability.moc"
