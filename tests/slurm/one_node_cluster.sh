# A one-node Slurm cluster of the test's own: munged, slurmctld and slurmd
# with a generated configuration in a temporary folder, on free ports.
# Source it, then:
#   start_cluster DIR   (sets SLURM_CONF for the clients; fails with the
#                        daemons' own log lines if the node never comes up)
#   stop_cluster        (also run by the caller's EXIT trap)

cluster_dir=""

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

cluster_logs() {
  local log
  for log in munged.log slurmctld.log slurmd.log; do
    [ -f "$cluster_dir/$log" ] || continue
    echo "--- $log" >&2
    tail -n 25 "$cluster_dir/$log" >&2
  done
}

start_cluster() {
  cluster_dir=$1
  local node cpus memory
  node=$(hostname -s)
  cpus=$(nproc)
  memory=$(($(awk '/MemTotal/ {print $2}' /proc/meminfo) / 1024 / 2))
  mkdir -p "$cluster_dir"/{munge,state,spool}
  chmod 700 "$cluster_dir/munge"

  dd if=/dev/urandom of="$cluster_dir/munge/munge.key" bs=1024 count=1 status=none
  chmod 400 "$cluster_dir/munge/munge.key"
  munged --force --socket="$cluster_dir/munge/munge.socket" \
    --key-file="$cluster_dir/munge/munge.key" --pid-file="$cluster_dir/munge/munged.pid" \
    --log-file="$cluster_dir/munged.log" --seed-file="$cluster_dir/munge/munge.seed" ||
    { cluster_logs; return 1; }

  cat >"$cluster_dir/slurm.conf" <<CONF
ClusterName=surveytest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
# cred_expire also holds back a requeued job; 120 s by default.
AuthInfo=socket=$cluster_dir/munge/munge.socket,cred_expire=5
StateSaveLocation=$cluster_dir/state
SlurmdSpoolDir=$cluster_dir/spool
SlurmctldPidFile=$cluster_dir/slurmctld.pid
SlurmdPidFile=$cluster_dir/slurmd.pid
SlurmctldLogFile=$cluster_dir/slurmctld.log
SlurmdLogFile=$cluster_dir/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
MinJobAge=600
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$cluster_dir/slurm.conf
  slurmctld -f "$SLURM_CONF" -i || { cluster_logs; return 1; }
  slurmd -f "$SLURM_CONF" || { cluster_logs; return 1; }

  local _
  for _ in $(seq 120); do
    if sinfo -h -o '%T' 2>/dev/null | grep -qx idle; then return 0; fi
    sleep 0.5
  done
  echo "the one-node cluster did not come up:" >&2
  sinfo >&2 || true
  cluster_logs
  return 1
}

stop_cluster() {
  [ -n "$cluster_dir" ] || return 0
  local pidfile pid
  for pidfile in slurmd.pid slurmctld.pid munge/munged.pid; do
    [ -f "$cluster_dir/$pidfile" ] || continue
    pid=$(cat "$cluster_dir/$pidfile")
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  cluster_dir=""
}
