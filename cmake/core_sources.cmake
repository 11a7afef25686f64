# The core library's sources (no widgets), shared by the program's build and
# the fuzz targets' own build. One folder per thing a newcomer looks for:
#   files/    file I/O: whole reads, durable replacement, folder syncs, FileError
#   json/     the JSON value, its parser and the log-layout writer
#   lists/    word records, reading word-list files (JSON, CSV, TSV), the spoken text
#   store/    the data folders, the list studied, progress, the results log (scan, append,
#             rollback record), which hands every answer to its readers
#   history/  readers of the answers: the daily tally, the recent mistakes; time stamps
#   memory/   the memory model (FSRS-5), the reader of each word's state, which words are due today
#   rounds/   the quiz rounds without widgets: normal, review, today's
#   process/  process plumbing: command line, stop signals, process log, modules
set(KELVARIN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/files/disk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/files/disk.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/files/file_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/files/file_io.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/json/json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/json/json.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/json/json_walk.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/json/json_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/json/json_writer.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/lists/resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/lists/resources.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/lists/spoken_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/lists/spoken_text.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/study_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/study_list.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/lists/word_list_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/lists/word_list_file.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/lists/word_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/lists/word_record.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/data_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/data_manager.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/data_paths.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/durability.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/folder_lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/folder_lock.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/log_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/log_readers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/log_readers.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/log_entry.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/log_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/memory_refit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/memory_refit.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/parameters_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/parameters_file.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/log_stream.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/results_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/results_log.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/rollback_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/store/rollback_record.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/history/answer.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/history/daily_stats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/history/daily_stats.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/history/mistakes_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/history/mistakes_reader.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/history/recent_mistakes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/history/recent_mistakes.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/history/timestamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/history/tally_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/history/tally_reader.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/history/timestamp.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/due_words.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/due_words.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/fit/fit_history.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/fit/fit_history.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/fit/fit_parameters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/fit/fit_parameters.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/fit/held_out.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/fit/held_out.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/fit/log_loss.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/fit/log_loss.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/fit/log_loss_walk.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/fsrs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/fsrs.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/fsrs_formulas.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/fsrs_parameters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/fsrs_parameters.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/memory_feed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/memory_feed.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/memory_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/memory_reader.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/memory_states.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/memory_summary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/memory_summary.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/memory/memory_states.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/rounds/normal_round.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/rounds/review_round.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/rounds/rounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/rounds/share_band.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/rounds/todays_round.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/rounds/todays_round.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/process/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/process/command_line.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/process/instance_channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/process/instance_channel.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/process/modules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/process/modules.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/process/process_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/process/reminder_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/process/reminder_entry.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/process/process_log.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/process/replaceable.h
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/process/stop_signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/core/process/stop_signals.h
)
