{
  "format": "quernmill-run-summary",
  "version": 1,
  "session": null,
  "workspace": null,
  "sql_file": null,
  "log_file": null,
  "started": "2026-12-13T17:04:13Z",
  "ended": "2026-12-13T17:04:13Z",
  "exit_status": 1,
  "exit_meaning": "failure",
  "error": null,
  "schema_warnings": [],
  "totals": {
    "items_ok": 0,
    "items_partly": 0,
    "items_failed": 0,
    "items_stopped": 0,
    "rows_read": 0,
    "rows_written": 0,
    "rows_rejected": 0
  },
  "sessions": []
}
