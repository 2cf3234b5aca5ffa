"""A plain Modbus TCP server (Debian's pymodbus) for the command-line tool's tests.

Serves input registers 0x1001-0x1033 with known values and nothing at 0x0001;
pymodbus itself answers a read of more than 125 registers with the standard
exception reply.  Usage: modbus_server.py PORT
"""
import logging
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server import StartTcpServer

logging.disable(logging.CRITICAL)


def network_block():
    values = [0] * 51
    values[0x1001 - 0x1001] = 100           # Ethernet speed
    values[0x1002 - 0x1001] = 0x1234        # device id, words
    values[0x1003 - 0x1001] = 0x5678
    values[0x1004 - 0x1001] = 0x9A00
    values[0x1033 - 0x1001] = 0x0007
    return values


def main():
    port = int(sys.argv[1])
    block = ModbusSequentialDataBlock(0x1001, network_block())
    slave = ModbusSlaveContext(ir=block, zero_mode=True)
    context = ModbusServerContext(slaves=slave, single=True)
    print("ready", flush=True)
    StartTcpServer(context=context, address=("127.0.0.1", port))


if __name__ == "__main__":
    main()
