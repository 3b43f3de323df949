#!/bin/sh
#SBATCH --job-name=tessary-render
#SBATCH --array=0-15
#SBATCH --cpus-per-task=4
#SBATCH --output=render-%A_%a.log
# Renders a recorded flight with a Slurm job array, one frame range per task, as many ranges
# as the array has tasks (--array on the command line sets another number):
#     sbatch slurm-render.sbatch flight.txt world.tsy flight.mp4 --size 1920x1440
# and, once every task is done, joins a video's segments:
#     sbatch --dependency=afterok:JOBID --wrap "join-video 16 flight.txt flight.mp4"
# Slurm runs a copy of this script: RENDER_FARM names the folder of the other scripts (by
# default the folder the job was submitted from). Resubmitting draws only what is missing.
set -eu
here=${RENDER_FARM:-$SLURM_SUBMIT_DIR}
exec "$here/render-range" $((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN)) \
    "$SLURM_ARRAY_TASK_COUNT" "$@"
