"""drivereport: drive logs of drivetest turned into a study's metrics, tables and plots."""
