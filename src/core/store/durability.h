#pragma once
// What keeps the learner's data safe: the rules every write to a data folder
// follows, in one place. The code that keeps a rule cites its number
// ("durability rule 3"); each rule names that code and the tests that prove
// it. A change to any of them starts here.
//
// 1. A new folder is durable before anything is written in it. Each folder
//    made for data (Kelvarin/, Kelvarin/lists/, a list's folder) has its
//    parent synced right after the mkdir, while it is still empty; when
//    that sync fails the save that needed the folder fails, and the next
//    save syncs it again.
//    Kept by: core/files/file_io.cpp make_durable_folder(), called from
//    core/store/data_manager.cpp create_data_folder() and
//    core/store/study_list.cpp ensure_list_folder().
//    Proved by: TestDataSafety::foldersAreDurableBeforeTheirContent;
//    TestDataSafety::failedFolderSyncFailsTheSave ("first save: the new
//    data folder").
//
// 2. A whole file is replaced, never rewritten where it stands: the new
//    version is written beside it, synced, closed, renamed over the old one,
//    and then the folder is synced. A crash leaves the old file or the new
//    one, never a truncated one; a temporary file of a writer that died is
//    removed at the start and before every save. The progress file, the
//    rollback record and every whole rewrite of the results log go this way,
//    and the memory model's parameters, a derived file whose failed write is
//    a warning on the process log and never fails a save.
//    Kept by: core/files/file_io.cpp AtomicFile::commit(),
//    remove_stale_temp_files(); core/store/data_manager.cpp
//    ensure_data_folder(); core/store/results_log.cpp rewrite_with();
//    core/store/parameters_file.cpp write_parameters_file().
//    Proved by: TestCrashSafety::killsLoseNothing;
//    TestMemoryParameters::failedWriteIsOnlyAWarning;
//    TestDataManager::onlyTemporaryFilesOfDeadWritersAreRemoved;
//    TestDataManager::staleTemporaryFilesOfBothFilesGo;
//    TestBadFiles::fullDiskFailsTheProgressCleanly.
//
// 3. An append in place is guarded by a rollback record, in this order: the
//    log's old length and the bytes about to be overwritten are written to
//    the record, which is synced, file and folder (rule 2, the folder sync
//    required); then the new bytes are written and the log is synced
//    (fdatasync); then the record is removed and its folder synced. The
//    answer counts as saved only once that removal is durable: a record left
//    behind would undo it.
//    Kept by: core/store/rollback_record.cpp overwrite_end_guarded(),
//    drop_record(); core/store/results_log.cpp ResultsLog::append_in_place().
//    Proved by: TestDataSafety::failedFolderSyncFailsTheSave ("in place"
//    rows); TestBadFiles::fullDiskFailsTheAppendCleanly;
//    TestCrashSafety::killsLoseNothing.
//
// 4. Whoever finds a rollback record puts the log back first. Before every
//    scan and every append (a second start's first scan included), an intact
//    record that fits the log (the same device and inode, a length between
//    the old and the new) has its old bytes written back, the log cut to its
//    old length and the record removed durably. So after a crash or a power
//    cut at any moment the log is the old one or the new one, never a mix.
//    Kept by: core/store/rollback_record.cpp restore_from_rollback();
//    core/store/results_log.cpp ResultsLog::restore_and_scan(),
//    ResultsLog::append(), ResultsLog::state().
//    Proved by: TestResultsLog::interruptedAppendIsUndone;
//    TestCrashSafety::killsLoseNothing (kills land while a record is undone).
//
// 5. A record that does not fit the log is never applied. Damaged, made for
//    another file or for a length the log cannot have: when the log reads
//    whole in the writer's layout (or is gone) the record is stale (a folder
//    copied or restored from a backup after a crash) and is moved aside as
//    "<record>.stale-<time>", durably, with a warning on the process log,
//    and saving goes on; beside a torn log nothing is written and the
//    learner is told, the error naming the record.
//    Kept by: core/store/results_log.cpp ResultsLog::restore_and_scan();
//    core/store/rollback_record.cpp set_aside_rollback_record().
//    Proved by: TestResultsLog::badRollbackRecordLeavesTheLogAlone;
//    TestBadFiles::damagedRollbackRecordIsToldAtTheMark.
//
// 6. Only the very file that was read is written in place. An append goes
//    in place only when the last scan or write found the log exactly in the
//    writer's layout and the file (device, inode, size, modification time)
//    is unchanged since, opened without following a link; anything else is
//    a whole rewrite (rule 2), which reads the old log first and so never
//    replaces a log that cannot be read.
//    Kept by: core/store/results_log.cpp ResultsLog::append_in_place(),
//    rewrite_with(), LogIdentity.
//    Proved by: TestResultsLog::appendsLeaveWhatARewriteWould;
//    TestResultsLog::changesBehindItsBackAreRewritten;
//    TestDataManager::unusableLogIsNeverOverwritten;
//    TestDataSafety::linkedLogStaysALink.
//
// 7. A save is done only when it is durable. Any failed write, fsync or
//    folder sync under it fails it: the record of rule 3, the log, the new
//    version's folder after the rename of rule 2, a new folder of rule 1.
//    Before the rename (or before the record's removal is durable) the
//    file is as it was (in place, the old bytes are put back); after the
//    rename the new version is read but not known to be on disk, which
//    AtomicFile::commit() tells apart (NotDurableError), and the answer is
//    pending (rule 8). Either way the learner is told it is not saved and
//    the answer stays on screen. What runs after a save is durable (the
//    readers fed, the state kept) cannot fail.
//    Kept by: core/files/file_io.cpp AtomicFile::commit();
//    core/store/rollback_record.cpp overwrite_end_guarded();
//    core/store/results_log.cpp rewrite_with(), ResultsLog::rewrite();
//    ui/base_quiz_app.cpp BaseQuizApp::save_answer().
//    Proved by: TestFailingSaves::everyFailingCallOfAMark (every call of a
//    mark failed in turn: never told saved);
//    TestDataSafety::failedFolderSyncFailsTheSave;
//    TestBadFiles::fullDiskFailsTheAppendCleanly;
//    TestBadFiles::failedSaveKeepsTheAnswerOpen;
//    TestQuizApp::progressThatCannotBeSavedNeverDoublesAnAnswer.
//
// 8. A retry starts afresh and saves the answer once. Nothing of a failed
//    attempt is reused: the next save opens the log again, or makes a new
//    temporary file, and redoes the whole write; a descriptor whose write or
//    sync failed is never synced again as proof of that write, and every
//    folder sync opens the folder anew. An answer left pending by rule 7 is
//    remembered for the run: while it is, every save is a whole rewrite on
//    fresh descriptors (an append in place would lean on the unconfirmed
//    rename), and the next mark of that word replaces the pending entry
//    (the last one, if it is still there) instead of adding a second one,
//    keeping its first time stamp. Leaving, or a stop signal, tries once
//    more first. (The undo of a failed append in place writes the old bytes
//    anew through its descriptor and syncs those; should that fail too, the
//    record stays for rule 4, and no append is made over a record that could
//    not be applied.)
//    Kept by: core/store/results_log.cpp ResultsLog::append(),
//    ResultsLog::finish_pending(), rewrite_with(); core/files/file_io.cpp
//    sync_folder_of(); core/store/rollback_record.cpp
//    overwrite_end_guarded(), put_back(); ui/base_quiz_app.cpp
//    BaseQuizApp::may_leave(), save_pending_on_stop().
//    Proved by: TestFailingSaves::everyFailingCallOfAMark (the retry: once,
//    with the first time stamp); TestFailingSaves::leavingWithAnAnswerPendingSaysSo;
//    TestDataSafety::failedFolderSyncFailsTheSave;
//    TestResultsLog::failedInPlaceWriteLeavesTheLogAsItWas;
//    TestPowerLoss (the pending retry at every cut point).
//
// 9. Data files are opened without blocking and used only when regular: a
//    FIFO, a socket, a device or anything else but a regular file (or a
//    link to one) is refused at once, never waited on, never written over
//    or through; a stop signal ends the program at once while a start
//    waits for the scan; a read error during the scan is told, naming the
//    file, and nothing is written.
//    Kept by: core/files/file_io.cpp read_file(), AtomicFile::AtomicFile();
//    core/store/log_stream.cpp BlockReader; core/store/rollback_record.cpp
//    restore_from_rollback(); core/store/results_log.cpp ResultsLog::settle().
//    Proved by: TestDataSafety::oddListFilesAreRefusedAtOnce;
//    TestMemoryParameters::unusableFilesAreIgnored ("FIFO");
//    TestResultsLog::oddLogFilesAreRefusedAtOnce;
//    TestStopSignals::oddDataFilesNeverHoldTheProgram;
//    TestStopSignals::signalDuringTheScanEndsAtOnce;
//    TestFailingSaves::readErrorDuringTheScan;
//    TestDueReview::nothingDueSaysSoThenTheNormalQuiz (an unreadable log).
//
// 10. One program per data folder; a second start only hands over. The
//    running program holds an exclusive flock on the data folder's own
//    descriptor for its whole run (no lock file; it goes with the process),
//    taken before anything is written, also when the folder's sync failed.
//    A second start on the same data writes nothing: it asks the running
//    one to come to the front (or to open today's review) and ends, or, when
//    that one cannot be reached, says that Kelvarin already runs on that
//    data and ends with status 1.
//    Kept by: core/store/folder_lock.cpp FolderLock; ui/startup.cpp
//    run_kelvarin().
//    Proved by: TestDataSafety::oneProgramPerListsData;
//    TestDataSafety::unreachableRunningCopyIsTold;
//    TestTwoCopies::secondStartRaisesTheFirstAndWritesNothing;
//    TestTwoCopies::lockIsTakenWhenTheFolderSyncFails.
//
// 11. Every call the data files make of the file system goes through one
//    Disk (core/files/disk.h), so the tests can fail any of them and work
//    out what a power cut after any of them may leave: writes and renames
//    not yet synced lost, or a file's data kept in part, in any order the
//    strict POSIX model allows, and a failed sync trusted for nothing.
//    Every state so produced starts cleanly with every answer shown as
//    saved, once.
//    Kept by: core/files/disk.cpp and every caller of disk().
//    Proved by: TestPowerLoss (a mark, a first start, an undo, a whole
//    rewrite and the pending retry, at every cut point).
