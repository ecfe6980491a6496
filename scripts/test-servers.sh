#!/usr/bin/env bash
# Starts the PostgreSQL and MariaDB servers that the server tests use, on loopback,
# each with its own data folder (no system service), creates the test user and
# database on each, and exports their connection strings:
#   VELDRIX_TEST_PG     PostgreSQL, user veldrix (may create databases and roles),
#                       database veldrix_test
#   VELDRIX_TEST_MYSQL  MariaDB, user veldrix (may create users and grant them
#                       rights), database veldrix_test (SSL offered with a
#                       self-signed certificate)
#   VELDRIX_TEST_PG_TX_POOLER       the same PostgreSQL through pgbouncer in
#                       transaction pooling, three server sessions per database
#                       (clients share them), refusing the start-up parameter options
#   VELDRIX_TEST_PG_SESSION_POOLER  the same through pgbouncer in session pooling,
#                       dropping options without a word
# The user may create further databases; each pooler serves every database of the
# server. Servers and poolers already running are reused (a pooler whose
# configuration changed is restarted).
# scripts/test.sh sources this file; it may also be run by itself to start the
# servers (the exports then stay in that shell only).
#
# Settings: VELDRIX_SERVERS_DIR (data folders, default /tmp/veldrix-test-servers),
# VELDRIX_PG_PORT (55432), VELDRIX_MYSQL_PORT (53306), VELDRIX_PG_TX_POOLER_PORT
# (56432), VELDRIX_PG_SESSION_POOLER_PORT (56433).

veldrix_servers_log() { echo "test-servers: $*" >&2; }

# Runs a command as the PostgreSQL user when we are root: the server refuses root.
veldrix_as_pg_user() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$VELDRIX_PG_OS_USER" -- "$@"
  else
    "$@"
  fi
}

# Whether the pid names a running (not zombie) process with that command name.
veldrix_live_process() {
  local pid="$1" name="$2" stat
  [[ "$pid" =~ ^[0-9]+$ ]] || return 1
  stat="$(cat "/proc/$pid/stat" 2>/dev/null)" || return 1
  [[ "$stat" == *"($name) "* ]] || return 1
  [[ "${stat##*) }" != Z* ]]
}

veldrix_pg_bin() {
  local dir
  dir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  if [ -z "$dir" ] || [ ! -x "$dir/pg_ctl" ]; then
    veldrix_servers_log "PostgreSQL server programs not found (install the postgresql package)"
    return 1
  fi
  echo "$dir"
}

veldrix_start_postgresql() {
  local bin data sock log i
  bin="$(veldrix_pg_bin)" || return 1
  data="$VELDRIX_SERVERS_DIR/pg/data"
  sock="$VELDRIX_SERVERS_DIR/pg/socket"
  log="$VELDRIX_SERVERS_DIR/pg/server.log"

  if ! "$bin/pg_isready" -q -h 127.0.0.1 -p "$VELDRIX_PG_PORT"; then
    mkdir -p "$VELDRIX_SERVERS_DIR/pg" "$sock"
    if [ "$(id -u)" -eq 0 ]; then chown -R "$VELDRIX_PG_OS_USER" "$VELDRIX_SERVERS_DIR/pg"; fi
    if [ ! -f "$data/PG_VERSION" ]; then
      veldrix_servers_log "initialising PostgreSQL in $data"
      veldrix_as_pg_user "$bin/initdb" -D "$data" -U postgres -E UTF8 --locale=C.UTF-8 \
        --auth-local=trust --auth-host=scram-sha-256 >"$VELDRIX_SERVERS_DIR/pg/initdb.log" 2>&1 || {
        veldrix_servers_log "initdb failed, see $VELDRIX_SERVERS_DIR/pg/initdb.log"
        return 1
      }
    fi
    # A server killed without shutting down leaves its pid file behind, and the pid
    # in it may since belong to another process (or a zombie): the server would then
    # refuse to start. No server answers on the port, so a stale file is removed.
    if [ -f "$data/postmaster.pid" ] && ! veldrix_live_process "$(head -n 1 "$data/postmaster.pid")" postgres; then
      rm -f "$data/postmaster.pid"
    fi
    veldrix_servers_log "starting PostgreSQL on 127.0.0.1:$VELDRIX_PG_PORT"
    veldrix_as_pg_user "$bin/pg_ctl" -D "$data" -l "$log" -w -t 60 \
      -o "-p $VELDRIX_PG_PORT -c listen_addresses=127.0.0.1 -k $sock" start >/dev/null || {
      veldrix_servers_log "PostgreSQL did not start, see $log"
      return 1
    }
  fi
  for i in $(seq 1 60); do
    "$bin/pg_isready" -q -h 127.0.0.1 -p "$VELDRIX_PG_PORT" && break
    sleep 1
  done

  # The administrator's PGOPTIONS of the shell (a tight statement_timeout) is not the setup's.
  local psql=(env -u PGOPTIONS "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$sock" -p "$VELDRIX_PG_PORT" -U postgres -d postgres)
  veldrix_as_pg_user "${psql[@]}" <<SQL || return 1
DO \$\$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'veldrix') THEN
    CREATE ROLE veldrix LOGIN CREATEDB CREATEROLE PASSWORD '$VELDRIX_TEST_PASSWORD';
  ELSE
    ALTER ROLE veldrix LOGIN CREATEDB CREATEROLE PASSWORD '$VELDRIX_TEST_PASSWORD';
  END IF;
END
\$\$;
SELECT 'CREATE DATABASE veldrix_test OWNER veldrix ENCODING ''UTF8'' TEMPLATE template0'
WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = 'veldrix_test') \gexec
SQL
}

veldrix_start_mariadb() {
  local dir data sock log pid i
  dir="$VELDRIX_SERVERS_DIR/mariadb"
  data="$dir/data"
  sock="$dir/mariadb.sock"
  log="$dir/server.log"
  local admin=(mariadb-admin --no-defaults -S "$sock" -u root)

  # A server started without certificates (by an older copy of this script) is
  # restarted: the tests need encrypted connections too.
  if "${admin[@]}" ping >/dev/null 2>&1 &&
    [ "$(mariadb --no-defaults -S "$sock" -u root -N -B -e 'SELECT @@have_ssl' 2>/dev/null)" != "YES" ]; then
    veldrix_servers_log "restarting MariaDB with SSL"
    "${admin[@]}" shutdown >/dev/null 2>&1 || true
    for i in $(seq 1 30); do
      "${admin[@]}" ping >/dev/null 2>&1 || break
      sleep 1
    done
  fi

  if ! "${admin[@]}" ping >/dev/null 2>&1; then
    mkdir -p "$dir"
    if [ ! -f "$dir/server-cert.pem" ]; then
      openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=127.0.0.1" \
        -keyout "$dir/server-key.pem" -out "$dir/server-cert.pem" >"$dir/openssl.log" 2>&1 || {
        veldrix_servers_log "could not make the MariaDB certificate, see $dir/openssl.log"
        return 1
      }
    fi
    if [ ! -d "$data/mysql" ]; then
      veldrix_servers_log "initialising MariaDB in $data"
      mariadb-install-db --no-defaults --datadir="$data" --user="$(id -un)" \
        --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 || {
        veldrix_servers_log "mariadb-install-db failed, see $dir/install.log"
        return 1
      }
    fi
    veldrix_servers_log "starting MariaDB on 127.0.0.1:$VELDRIX_MYSQL_PORT"
    # setsid: the server outlives the shell that started it.
    setsid mariadbd --no-defaults --datadir="$data" --socket="$sock" --pid-file="$dir/mariadbd.pid" \
      --port="$VELDRIX_MYSQL_PORT" --bind-address=127.0.0.1 --skip-name-resolve --user="$(id -un)" \
      --log-error="$log" --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
      --ssl-cert="$dir/server-cert.pem" --ssl-key="$dir/server-key.pem" \
      </dev/null >/dev/null 2>&1 &
    pid=$!
    for i in $(seq 1 60); do
      "${admin[@]}" ping >/dev/null 2>&1 && break
      if ! kill -0 "$pid" 2>/dev/null; then
        veldrix_servers_log "MariaDB stopped while starting, see $log"
        return 1
      fi
      sleep 1
    done
    "${admin[@]}" ping >/dev/null 2>&1 || {
      veldrix_servers_log "MariaDB did not start within 60 s, see $log"
      return 1
    }
  fi

  mariadb --no-defaults -S "$sock" -u root <<SQL || return 1
CREATE USER IF NOT EXISTS 'veldrix'@'%' IDENTIFIED BY '$VELDRIX_TEST_PASSWORD';
ALTER USER 'veldrix'@'%' IDENTIFIED BY '$VELDRIX_TEST_PASSWORD';
GRANT ALL PRIVILEGES ON *.* TO 'veldrix'@'%' WITH GRANT OPTION;
CREATE DATABASE IF NOT EXISTS veldrix_test CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
FLUSH PRIVILEGES;
SQL
}

# Whether a pgbouncer answers on the port (its console: not a server that took the
# port) and a client of the tests logs in through it and is answered by the server.
# The administrator's PGOPTIONS stays out: one pooler refuses it.
veldrix_pooler_answers() {
  local bin="$1" port="$2" version answer
  local psql=(env -u PGOPTIONS PGPASSWORD="$VELDRIX_TEST_PASSWORD" PGCONNECT_TIMEOUT=2
    "$bin/psql" -X -w -q -A -t -h 127.0.0.1 -p "$port" -U veldrix)
  version="$("${psql[@]}" -d pgbouncer -c 'SHOW VERSION' 2>/dev/null)"
  answer="$("${psql[@]}" -d veldrix_test -c 'SELECT 1' 2>/dev/null)"
  [[ "$version" == PgBouncer* ]] && [ "$answer" = "1" ]
}

# Debian's pgbouncer in front of the test PostgreSQL in one pool mode, from a
# folder of its own (pgbouncer-<mode>), with the given settings added. Every
# database of the server is served, each with its own pools, so a test reaches a
# database it created. pgbouncer refuses to run as root.
veldrix_start_pgbouncer() {
  local mode="$1" port="$2" settings="$3" bin exe dir config users pid i
  bin="$(veldrix_pg_bin)" || return 1
  exe="$(command -v pgbouncer || true)"
  if [ -z "$exe" ] && [ -x /usr/sbin/pgbouncer ]; then exe=/usr/sbin/pgbouncer; fi
  if [ -z "$exe" ]; then
    veldrix_servers_log "pgbouncer not found (install the pgbouncer package)"
    return 1
  fi
  dir="$VELDRIX_SERVERS_DIR/pgbouncer-$mode"
  config="[databases]
* = host=127.0.0.1 port=$VELDRIX_PG_PORT

[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
pool_mode = $mode
$settings
auth_type = scram-sha-256
auth_file = $dir/users.txt
admin_users = veldrix
stats_users = veldrix
max_client_conn = 200
; the pools of a database a test dropped are let go soon
autodb_idle_timeout = 60
logfile = $dir/pgbouncer.log
pidfile = $dir/pgbouncer.pid
"
  users="\"veldrix\" \"$VELDRIX_TEST_PASSWORD\"
"

  pid="$(head -n 1 "$dir/pgbouncer.pid" 2>/dev/null || true)"
  if veldrix_live_process "$pid" pgbouncer; then
    if printf '%s' "$config" | cmp -s - "$dir/pgbouncer.ini" && printf '%s' "$users" | cmp -s - "$dir/users.txt" &&
      veldrix_pooler_answers "$bin" "$port"; then
      return 0
    fi
    veldrix_servers_log "restarting pgbouncer ($mode pooling): its configuration changed or it does not answer"
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 1 50); do
      veldrix_live_process "$pid" pgbouncer || break
      sleep 0.2
    done
    if veldrix_live_process "$pid" pgbouncer; then
      veldrix_servers_log "pgbouncer ($mode pooling, pid $pid) did not stop"
      return 1
    fi
  fi

  mkdir -p "$dir"
  printf '%s' "$config" >"$dir/pgbouncer.ini"
  (umask 077 && printf '%s' "$users" >"$dir/users.txt")
  chmod 600 "$dir/users.txt"
  if [ "$(id -u)" -eq 0 ]; then chown -R "$VELDRIX_PG_OS_USER" "$dir"; fi
  # A pid file left by a pooler killed without shutting down would stop the start.
  rm -f "$dir/pgbouncer.pid"
  veldrix_servers_log "starting pgbouncer ($mode pooling) on 127.0.0.1:$port"
  # -d: the pooler outlives the shell that started it.
  veldrix_as_pg_user "$exe" -d "$dir/pgbouncer.ini" >"$dir/start.log" 2>&1 || {
    veldrix_servers_log "pgbouncer ($mode pooling) did not start, see $dir/start.log and $dir/pgbouncer.log"
    return 1
  }
  for i in $(seq 1 150); do
    veldrix_pooler_answers "$bin" "$port" && return 0
    pid="$(head -n 1 "$dir/pgbouncer.pid" 2>/dev/null || true)"
    if [ "$i" -gt 5 ] && ! veldrix_live_process "$pid" pgbouncer; then
      veldrix_servers_log "pgbouncer ($mode pooling) stopped while starting, see $dir/pgbouncer.log"
      return 1
    fi
    sleep 0.2
  done
  veldrix_servers_log "pgbouncer ($mode pooling) does not answer on 127.0.0.1:$port, see $dir/pgbouncer.log"
  return 1
}

veldrix_pg_connection_string() {
  echo "Driver=PostgreSQL (libpq);ServerType=PostgreSQL;Server=127.0.0.1;Port=$1;Database=veldrix_test;User ID=veldrix;Password=$VELDRIX_TEST_PASSWORD;SSL=0;"
}

veldrix_start_test_servers() {
  VELDRIX_SERVERS_DIR="${VELDRIX_SERVERS_DIR:-/tmp/veldrix-test-servers}"
  VELDRIX_PG_PORT="${VELDRIX_PG_PORT:-55432}"
  VELDRIX_MYSQL_PORT="${VELDRIX_MYSQL_PORT:-53306}"
  VELDRIX_PG_TX_POOLER_PORT="${VELDRIX_PG_TX_POOLER_PORT:-56432}"
  VELDRIX_PG_SESSION_POOLER_PORT="${VELDRIX_PG_SESSION_POOLER_PORT:-56433}"
  VELDRIX_PG_OS_USER="${VELDRIX_PG_OS_USER:-postgres}"
  VELDRIX_TEST_PASSWORD="veldrix_test"
  mkdir -p "$VELDRIX_SERVERS_DIR"
  chmod 755 "$VELDRIX_SERVERS_DIR"

  # Several checkouts may start the servers at once: one at a time.
  local status=0
  exec {veldrix_lock_fd}>"$VELDRIX_SERVERS_DIR/.lock"
  flock "$veldrix_lock_fd"
  veldrix_start_postgresql || status=1
  if [ "$status" -eq 0 ]; then veldrix_start_mariadb || status=1; fi
  # Two server sessions per database, so that clients share them as a busy office
  # does; pgbouncer's own refusal of `options` stays in force.
  if [ "$status" -eq 0 ]; then
    veldrix_start_pgbouncer transaction "$VELDRIX_PG_TX_POOLER_PORT" "default_pool_size = 3" || status=1
  fi
  # A session per client; `options` is dropped without a word.
  if [ "$status" -eq 0 ]; then
    veldrix_start_pgbouncer session "$VELDRIX_PG_SESSION_POOLER_PORT" \
      $'default_pool_size = 20\nignore_startup_parameters = options' || status=1
  fi
  flock -u "$veldrix_lock_fd"
  exec {veldrix_lock_fd}>&-
  if [ "$status" -ne 0 ]; then return 1; fi

  VELDRIX_TEST_PG="$(veldrix_pg_connection_string "$VELDRIX_PG_PORT")"
  VELDRIX_TEST_PG_TX_POOLER="$(veldrix_pg_connection_string "$VELDRIX_PG_TX_POOLER_PORT")"
  VELDRIX_TEST_PG_SESSION_POOLER="$(veldrix_pg_connection_string "$VELDRIX_PG_SESSION_POOLER_PORT")"
  export VELDRIX_TEST_PG VELDRIX_TEST_PG_TX_POOLER VELDRIX_TEST_PG_SESSION_POOLER
  export VELDRIX_TEST_MYSQL="Driver=MySQL (MariaDB Connector/C);ServerType=MySQL;Server=127.0.0.1;Port=$VELDRIX_MYSQL_PORT;Database=veldrix_test;User ID=veldrix;Password=$VELDRIX_TEST_PASSWORD;SSL=0;"
  veldrix_servers_log "PostgreSQL, MariaDB and the two pgbouncers ready"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  veldrix_start_test_servers
  echo "export VELDRIX_TEST_PG='$VELDRIX_TEST_PG'"
  echo "export VELDRIX_TEST_MYSQL='$VELDRIX_TEST_MYSQL'"
  echo "export VELDRIX_TEST_PG_TX_POOLER='$VELDRIX_TEST_PG_TX_POOLER'"
  echo "export VELDRIX_TEST_PG_SESSION_POOLER='$VELDRIX_TEST_PG_SESSION_POOLER'"
else
  veldrix_start_test_servers
fi
